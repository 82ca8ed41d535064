#pragma once
// CRC-32 (the polynomial of zip and PNG, reflected 0xEDB88320, initial and
// final value 0xFFFFFFFF): the scene file's checksum.

#include <cstdint>
#include <span>

namespace graincove {

/// CRC-32 of `bytes`; "123456789" gives 0xCBF43926.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace graincove
