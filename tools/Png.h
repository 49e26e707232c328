// The smallest PNG writer that serves a screenshot: 8-bit RGB, stored (uncompressed)
// deflate blocks, so it needs no library on either platform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace PngDetail {

inline std::uint32_t Crc(const std::string& Bytes) {
    std::uint32_t C = 0xFFFFFFFFu;
    for (char Byte : Bytes) {
        C ^= static_cast<unsigned char>(Byte);
        for (int K = 0; K < 8; ++K)
            C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1u)));
    }
    return ~C;
}

inline std::string BigEndian(std::uint32_t V) {
    return {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
            static_cast<char>(V)};
}

inline std::string Chunk(const std::string& Type, const std::string& Data) {
    return BigEndian(static_cast<std::uint32_t>(Data.size())) + Type + Data +
           BigEndian(Crc(Type + Data));
}

} // namespace PngDetail

// Pixels are rows from the top, 4 bytes each in the order blue, green, red, unused, as both
// X11 (24-bit visuals) and Windows DIBs deliver them.
inline std::string PngFromBgra(int Width, int Height, const std::uint8_t* Pixels) {
    using namespace PngDetail;
    std::string Raw;
    const auto W = static_cast<std::size_t>(Width), H = static_cast<std::size_t>(Height);
    Raw.reserve(H * (1 + 3 * W));
    for (std::size_t Y = 0; Y < H; ++Y) {
        Raw += '\0'; // no filter
        for (std::size_t X = 0; X < W; ++X) {
            const std::uint8_t* P = Pixels + (Y * W + X) * 4;
            Raw += static_cast<char>(P[2]);
            Raw += static_cast<char>(P[1]);
            Raw += static_cast<char>(P[0]);
        }
    }
    std::string Deflate = "\x78\x01";
    std::size_t At = 0;
    do {
        const std::size_t N = std::min<std::size_t>(65535, Raw.size() - At);
        const bool Last = At + N == Raw.size();
        const char Block[5] = {static_cast<char>(Last ? 1 : 0), static_cast<char>(N & 0xFF),
                               static_cast<char>(N >> 8), static_cast<char>(~N & 0xFF),
                               static_cast<char>((~N >> 8) & 0xFF)};
        Deflate.append(Block, 5);
        Deflate.append(Raw, At, N);
        At += N;
    } while (At < Raw.size());
    std::uint32_t A = 1, B = 0;
    for (char C : Raw) {
        A = (A + static_cast<unsigned char>(C)) % 65521;
        B = (B + A) % 65521;
    }
    Deflate += BigEndian((B << 16) | A);
    const std::string Header = BigEndian(static_cast<std::uint32_t>(Width)) +
                               BigEndian(static_cast<std::uint32_t>(Height)) +
                               std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", Header) + Chunk("IDAT", Deflate) +
           Chunk("IEND", "");
}
