# Writes OUTPUT: a C++ source defining graincove::assets::SYMBOL as the bytes of INPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nnamespace graincove::assets {\nextern const std::uint8_t ${SYMBOL}[${size}];\nconst std::uint8_t ${SYMBOL}[${size}] = {\n${bytes}\n};\nextern const std::size_t ${SYMBOL}_size;\nconst std::size_t ${SYMBOL}_size = ${size};\n}\n")
