// The classifier's loop, written once for every vector width. BlockClassifier.cpp includes it
// once per width, each time in a namespace of its own after defining TVec (the width's
// loads, compares and masks) and KS51_TARGET (the instruction set its functions may use).
// No include guard, on purpose; includes nothing.

// One 64-byte block: each byte gets its class byte (see TClassifierProgram), and each mask is
// then one bit of the class bytes, shifted up to the bit a byte's movemask reads. The class
// bytes come from one compare per byte of the table (each marks its bytes with its class), or,
// where the width can look bytes up by their low nibble, from one lookup per high nibble of
// the table (Needles: those high nibbles; Classes: their tables).
template <typename Vec>
KS51_TARGET inline TBlockMasks
ClassifyBlock(const unsigned char* P, const TClassifierProgram& Program,
              const typename Vec::T* Needles, const typename Vec::T* Classes) {
    constexpr std::size_t Parts = 64 / Vec::Width;
    typename Vec::T V[Parts], Class[Parts];
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        V[Part] = Vec::Load(P + Part * Vec::Width);
        Class[Part] = Vec::Zero();
    }
    if constexpr (Vec::Shuffles) {
        typename Vec::T High[Parts], Low[Parts];
        for (std::size_t Part = 0; Part < Parts; ++Part) {
            High[Part] = Vec::HighNibbles(V[Part]);
            Low[Part] = Vec::LowNibbles(V[Part]);
        }
        for (std::size_t G = 0; G < Program.HighCount; ++G) {
            for (std::size_t Part = 0; Part < Parts; ++Part)
                Class[Part] = Vec::Or(Class[Part], Vec::And(Vec::Equal(High[Part], Needles[G]),
                                                            Vec::Lookup(Classes[G], Low[Part])));
        }
    } else {
        for (std::size_t I = 0; I < Program.ByteCount; ++I) {
            for (std::size_t Part = 0; Part < Parts; ++Part)
                Class[Part] =
                    Vec::Or(Class[Part], Vec::And(Vec::Equal(V[Part], Needles[I]), Classes[I]));
        }
    }
    TBlockMasks Out{};
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        const unsigned Shift = static_cast<unsigned>(Part * Vec::Width);
        Out.Any |= Vec::template HighBits<2>(Class[Part]) << Shift;
        Out.Separator |= Vec::template HighBits<7>(Class[Part]) << Shift;
        Out.LineBreak |= Vec::template HighBits<6>(Class[Part]) << Shift;
        Out.Quote |= Vec::template HighBits<5>(Class[Part]) << Shift;
        Out.Star |= Vec::template HighBits<4>(Class[Part]) << Shift;
        Out.Slash |= Vec::template HighBits<3>(Class[Part]) << Shift;
        Out.Common |= Vec::template HighBits<1>(Class[Part]) << Shift;
    }
    return Out;
}

// The needles and classes ClassifyBlock reads, in vectors.
template <typename Vec>
KS51_TARGET inline void LoadProgram(const TClassifierProgram& Program, typename Vec::T* Needles,
                                    typename Vec::T* Classes) {
    if constexpr (Vec::Shuffles) {
        for (std::size_t G = 0; G < Program.HighCount; ++G) {
            Needles[G] = Vec::Splat(Program.Highs[G]);
            Classes[G] = Vec::LoadTable(Program.ByLow[G].data());
        }
    } else {
        for (std::size_t I = 0; I < Program.ByteCount; ++I) {
            Needles[I] = Vec::Splat(Program.Bytes[I]);
            Classes[I] = Vec::Splat(Program.Classes[I]);
        }
    }
}

KS51_TARGET void ClassifyBlocks(const char* Text, std::size_t Size, std::size_t FirstBlock,
                                std::size_t Blocks, const TClassifierProgram& Program,
                                TBlockMasks* Out) {
    TVec::T Needles[256], Classes[256];
    LoadProgram<TVec>(Program, Needles, Classes);
    for (std::size_t B = 0; B < Blocks; ++B) {
        const std::size_t From = (FirstBlock + B) * 64;
        if (From + 64 <= Size) {
            Out[B] = ClassifyBlock<TVec>(reinterpret_cast<const unsigned char*>(Text) + From,
                                         Program, Needles, Classes);
        } else {
            // The text's last, short block: read from a copy, never past the text.
            unsigned char Tail[64] = {};
            for (std::size_t I = From; I < Size; ++I)
                Tail[I - From] = static_cast<unsigned char>(Text[I]);
            Out[B] = ClassifyBlock<TVec>(Tail, Program, Needles, Classes);
        }
    }
}
