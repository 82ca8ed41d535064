// Order-preserving compactions of the particle array: expired particles, the
// photon cap and the Void border. Survivors keep their relative order, so
// indices stay meaningful to every later pass of the step.
#include "physics/removal.h"

#include <algorithm>

#include "elements/element.h"

namespace graincove {

namespace {

// Keeps the particles for which `keep` holds, in order, without allocating.
// Nothing is copied before the first removal. A particle that goes gives
// its bond entry back.
template <typename Keep>
std::size_t compact(std::vector<Particle>& particles, BondTable* bonds, Keep keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        if (!keep(particles[i])) {
            if (bonds != nullptr && particles[i].bond_entry != kNoBondEntry) bonds->release(particles[i]);
            continue;
        }
        if (out != i) particles[out] = particles[i];
        ++out;
    }
    const std::size_t removed = particles.size() - out;
    particles.resize(out);
    return removed;
}

}  // namespace

ParticleTally tally_particles(std::span<const Particle> particles) {
    ParticleTally t;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        const Particle& p = particles[i];
        t.any_expired |= p.expired != 0;
        t.live_photons += (p.element == el::Photon && p.expired == 0) ? 1 : 0;
    }
    return t;
}

std::size_t remove_expired(std::vector<Particle>& particles, BondTable* bonds) {
    return compact(particles, bonds, [](const Particle& p) { return p.expired == 0; });
}

std::size_t cap_photons(std::vector<Particle>& particles, BondTable* bonds, std::size_t limit,
                        std::size_t live_photons, bool drop_expired) {
    std::size_t excess = live_photons > limit ? live_photons - limit : 0;
    if (excess == 0) {
        return drop_expired ? remove_expired(particles, bonds) : 0;
    }
    return compact(particles, bonds, [&](const Particle& p) {
        if (p.expired != 0) return !drop_expired;
        if (p.element == el::Photon && excess > 0) {
            --excess;
            return false;
        }
        return true;
    });
}

std::size_t final_compaction(std::vector<Particle>& particles, BondTable* bonds, std::size_t limit, bool void_border,
                             const Rect& world, const CompactionScan* known) {
    std::size_t photons = 0;
    bool any_removal = false;
    if (known != nullptr) {
        photons = known->photons;
        any_removal = known->any_removal;
    } else {
        for (std::size_t i = 0; i < particles.size(); ++i) {
            prefetch_ahead(particles, i);
            const Particle& p = particles[i];
            const bool live = p.expired == 0;
            photons += (live && p.element == el::Photon) ? 1 : 0;
            any_removal |= !live || (void_border && !world.contains(p.position));
        }
    }
    std::size_t excess = photons > limit ? photons - limit : 0;
    if (!any_removal && excess == 0) return 0;
    return compact(particles, bonds, [&](const Particle& p) {
        if (p.expired != 0) return false;
        if (p.element == el::Photon && excess > 0) {
            --excess;
            return false;
        }
        return !void_border || world.contains(p.position);
    });
}

}  // namespace graincove
