#include "controls/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/create.h"
#include "core/settings.h"
#include "elements/element.h"
#include "solver/contact.h"

namespace graincove {

namespace {

constexpr float kDt = 1.0f / 60.0f;

bool is_iron_or_stone_solid(const Particle& p) {
    return (p.element == el::Iron || p.element == el::Stone) && p.state == MatterState::Solid;
}

// Unit vector along `d` of length `length`; zero when 1 / length is not a
// finite normal number.
Vec2 unit_or_zero(Vec2 d, float length) {
    const float inv = 1.0f / length;
    return std::isnormal(inv) ? d * inv : Vec2{};
}

// -----------------------------------------------------------------------------
// Erase and tools
// -----------------------------------------------------------------------------

void erase(std::vector<Particle>& particles, BondTable& bonds, Vec2 pointer, float radius) {
    const float reach = 1.15f * radius;
    const float reach_squared = reach * reach;
    std::erase_if(particles, [&](Particle& p) {
        if (!((p.position - pointer).length_squared() <= reach_squared)) return false;
        bonds.release(p);  // its partners' slots are cleared by the next step's bond validation
        return true;
    });
}

// Indices under the "Mix" disc, kept between calls (one thread).
std::vector<std::uint32_t>& tool_scratch() {
    static std::vector<std::uint32_t> inside;
    return inside;
}

void apply_tool(std::vector<Particle>& particles, const BrushInput& in, float radius) {
    const Vec2 pointer = in.pointer;
    const Vec2 m = in.drag;
    const float r_squared = radius * radius;

    if (in.tool == kToolMix) {
        double vx_sum = 0.0;
        double vy_sum = 0.0;
        double temperature_sum = 0.0;
        std::vector<std::uint32_t>& inside = tool_scratch();
        inside.clear();
        for (std::size_t i = 0; i < particles.size(); ++i) {
            const Particle& p = particles[i];
            if ((p.position - pointer).length_squared() < r_squared) {
                vx_sum += p.velocity.x;
                vy_sum += p.velocity.y;
                temperature_sum += p.temperature;
                inside.push_back(static_cast<std::uint32_t>(i));
            }
        }
        const std::size_t count = inside.size();
        const double n = static_cast<double>(count);
        const Vec2 mean_velocity =
            count > 0 ? Vec2{static_cast<float>(vx_sum / n), static_cast<float>(vy_sum / n)} : Vec2{};
        const float mean_temperature = count > 0 ? static_cast<float>(temperature_sum / n)
                                                 : settings().ambient_temperature;
        for (const std::uint32_t i : inside) {
            Particle& p = particles[i];
            const Vec2 offset = p.position - pointer;
            const float d = offset.length();
            if (!(d > 0.1f && d < radius)) continue;
            const float o = 1.0f - d / radius;
            const Vec2 r = unit_or_zero(offset, d);
            const Vec2 t{-r.y, r.x};
            const Vec2 w = p.velocity + t * (1180.0f * o * kDt) + r * (-280.0f * o * kDt) + m * (24.0f * o);
            p.velocity = w + (mean_velocity - w) * (0.1f * o);
            p.temperature += (mean_temperature - p.temperature) * 5.5f * o * kDt;
        }
        return;
    }

    for (Particle& p : particles) {
        const Vec2 to_pointer = pointer - p.position;
        const float d_squared = to_pointer.length_squared();
        if (!(d_squared < r_squared)) continue;
        const float d = std::sqrt(d_squared);
        const float o = 1.0f - d / radius;
        switch (in.tool) {
            case kToolDrag:
                if (d > 0.1f) {
                    const Vec2 u = unit_or_zero(to_pointer, d);
                    p.velocity = (p.velocity + u * (1450.0f * o * kDt) + m * (52.0f * o)) * (1.0f - 0.18f * o);
                }
                break;
            case kToolHeat:
                p.temperature = std::min(p.temperature + o * 310.0f * kDt, temperature_cap(p.element));
                break;
            case kToolCool: p.temperature -= o * 320.0f * kDt; break;
            default: break;
        }
    }
}

// -----------------------------------------------------------------------------
// Placement
// -----------------------------------------------------------------------------

// A particle near enough to the disc to reject some site: index and the
// squared distance inside which it rejects.
struct Blocker {
    std::uint32_t index;
    float reject_squared;
};

// Scratch kept between calls (one thread), so painting does not allocate
// once the vectors have grown.
struct PlaceScratch {
    std::vector<Blocker> blockers;
    std::vector<std::uint8_t> removed;  ///< photons given up to the photon limit
};

PlaceScratch& scratch() {
    static PlaceScratch s;
    return s;
}

// Distance under which an existing particle q rejects a new particle `proto`
// (the overlap rules unless placing freely, and the same-element spacing).
float reject_distance(const Particle& proto, const Particle& q, float same_element_gap, bool free_placement) {
    float reject = q.element == proto.element ? same_element_gap : 0.0f;
    if (free_placement) return reject;
    // A site needs room: no particle of any element or state within 0.96 of
    // its contact distance (1.02 where solid Iron or Stone is involved).
    // Liquids and gases too: let in between particles that the last steps
    // pushed aside, a brush held still would refill those gaps every step
    // and pack a disc that the contact passes cannot open out again.
    const float factor = is_iron_or_stone_solid(proto) || is_iron_or_stone_solid(q) ? 1.02f : 0.96f;
    return std::max(reject, factor * contact_distance(proto, q));
}

void place(std::vector<Particle>& particles, const BrushInput& in, float radius) {
    const Vec2 pointer = in.pointer;
    const Rect& area = in.area;
    const Element element = in.entry.element;
    if (element >= kElementCount) return;

    const float temperature = spawn_temperature(in.entry);
    const Particle proto = create_particle(element, pointer.x, pointer.y, temperature);
    const float u = lattice_spacing(proto);
    if (!(u > 0.0f) || !std::isfinite(u)) return;
    const float same_element_gap = std::max(0.2f * u, 0.01f);

    // One pass: the lattice anchor and the particles that can reject a site.
    PlaceScratch& s = scratch();
    s.blockers.clear();
    const float anchor_reach = 2.25f * u + radius;
    const float anchor_reach_squared = anchor_reach * anchor_reach;
    float anchor_distance_squared = 0.0f;
    bool anchored = false;
    Vec2 origin = pointer;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& q = particles[i];
        const float dq = (q.position - pointer).length_squared();
        if (q.element == element && q.state == proto.state && dq <= anchor_reach_squared &&
            (!anchored || dq < anchor_distance_squared)) {
            anchored = true;
            anchor_distance_squared = dq;
            origin = q.position;
        }
        // Contact distances are a small multiple of the radius sum (at most
        // about 1.6 times), so far particles skip the contact-distance call.
        const float near = radius + 4.0f * (proto.radius + q.radius) + same_element_gap;
        if (!(dq < near * near)) continue;
        const float reject = reject_distance(proto, q, same_element_gap, in.free_placement);
        if (reject > 0.0f) {
            const float reach = radius + reject + 0.5f;  // margin for rounding; extra blockers are harmless
            if (dq < reach * reach) s.blockers.push_back({static_cast<std::uint32_t>(i), reject * reject});
        }
    }

    const bool photons = element == el::Photon;
    std::size_t photon_count = 0;
    std::size_t removed_count = 0;
    std::size_t oldest_photon = 0;  // where the search for the next oldest photon resumes
    if (photons) {
        photon_count = static_cast<std::size_t>(
            std::count_if(particles.begin(), particles.end(), [](const Particle& p) { return p.element == el::Photon; }));
        s.removed.assign(particles.size(), 0);
    }
    const bool keeps_velocity = is_fast_particle(element);
    const float self_reject = reject_distance(proto, proto, same_element_gap, in.free_placement);

    const double h = static_cast<double>(u) * std::sqrt(3.0) / 2.0;
    const double du = u;
    const auto k_first = static_cast<std::int64_t>(std::floor((pointer.y - radius - origin.y) / h)) - 1;
    const auto k_last = static_cast<std::int64_t>(std::ceil((pointer.y + radius - origin.y) / h)) + 1;
    const float r_squared = radius * radius;
    for (std::int64_t k = k_first; k <= k_last; ++k) {
        const float f = (k % 2 != 0) ? u / 2.0f : 0.0f;
        const float y = origin.y + static_cast<float>(static_cast<double>(k) * h);
        if (!(y >= area.y && y <= area.y + area.h)) continue;
        const auto j_first = static_cast<std::int64_t>(std::floor((pointer.x - radius - origin.x - f) / du)) - 1;
        const auto j_last = static_cast<std::int64_t>(std::ceil((pointer.x + radius - origin.x - f) / du)) + 1;
        for (std::int64_t j = j_first; j <= j_last; ++j) {
            const float x = origin.x + static_cast<float>(static_cast<double>(j) * du) + f;
            const float dx = x - pointer.x;
            const float dy = y - pointer.y;
            if (dx * dx + dy * dy > r_squared || x < area.x || x > area.x + area.w) continue;

            Particle p = create_particle(element, x, y, temperature);
            if (!keeps_velocity) p.velocity = {};
            const bool blocked = std::any_of(s.blockers.begin(), s.blockers.end(), [&](const Blocker& b) {
                if (photons && b.index < s.removed.size() && s.removed[b.index]) return false;
                return (particles[b.index].position - p.position).length_squared() < b.reject_squared;
            });
            if (blocked) continue;
            if (particles.size() - removed_count > kMaxParticles - 1) continue;

            s.blockers.push_back({static_cast<std::uint32_t>(particles.size()), self_reject * self_reject});
            particles.push_back(p);
            if (!photons) continue;
            s.removed.push_back(0);
            ++photon_count;
            while (photon_count > kMaxPhotons) {
                while (particles[oldest_photon].element != el::Photon || s.removed[oldest_photon]) ++oldest_photon;
                s.removed[oldest_photon] = 1;
                ++removed_count;
                --photon_count;
            }
        }
    }

    if (removed_count > 0) {
        std::size_t write = 0;
        for (std::size_t read = 0; read < particles.size(); ++read) {
            if (!s.removed[read]) particles[write++] = particles[read];
        }
        particles.resize(write);
    }
}

}  // namespace

float spawn_temperature(const PaletteEntry& entry) {
    if (std::fabs(entry.spawn_temperature - 22.0f) <= 0.001f) return settings().ambient_temperature;
    return entry.spawn_temperature;
}

float lattice_spacing(const Particle& prototype) {
    const float c = contact_distance(prototype, prototype);
    return (prototype.state == MatterState::Solid && is_rigid(prototype.element)) ? 1.2f * c : c;
}

float scaled_brush_radius(float radius, float wheel) {
    if (wheel == 0.0f || std::isnan(wheel)) return radius;
    const float step = 1.0f + std::min(std::max(std::fabs(wheel), 1.0f) * 0.08f, 0.45f);
    const float scaled = wheel > 0.0f ? radius * step : radius / step;
    return std::clamp(std::isnan(scaled) ? kDefaultBrushRadius : scaled, kMinBrushRadius, kMaxBrushRadius);
}

std::string brush_row(const PaletteEntry& entry, std::uint8_t tool, float radius) {
    std::string_view what = entry.label;
    if (tool != kToolPlace) {
        what = "None";
        for (const PaletteEntry& t : category_info(kToolCategory).entries) {
            if (t.tool == tool) what = t.label;
        }
    }
    const long whole = std::isfinite(radius) ? std::lround(std::clamp(radius, 0.0f, 1e6f)) : 0;
    return "Brush: " + std::string(what) + " (" + std::to_string(whole) + ")";
}

void apply_brush(std::vector<Particle>& particles, BondTable& bonds, const BrushInput& input) {
    if (!input.area.contains(input.pointer)) return;
    // The frame loop keeps the radius in range; a NaN or runaway value here
    // must not turn into an endless lattice loop.
    if (!(input.radius > 0.0f)) return;
    const float radius = std::min(input.radius, kMaxBrushRadius);

    if (input.right_down) {
        erase(particles, bonds, input.pointer, radius);
    } else if (input.left_down) {
        if (input.tool == kToolPlace) {
            place(particles, input, radius);
        } else {
            apply_tool(particles, input, radius);
        }
    }
}

}  // namespace graincove
