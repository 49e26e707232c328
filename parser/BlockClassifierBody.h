// The classifier's loop, written once for every vector width. BlockClassifier.cpp includes it
// once per width, each time in a namespace of its own after defining TVec (the width's
// loads, compares and masks) and KS51_TARGET (the instruction set its functions may use).
// No include guard, on purpose; includes nothing.

// One 64-byte block: each needle's compare marks its bytes with the needle's class byte (see
// TClassifierProgram), and each mask is then one bit of the class bytes, shifted up to the
// bit a byte's movemask reads.
KS51_TARGET inline TBlockMasks ClassifyBlock(const unsigned char* P,
                                             const TClassifierProgram& Program,
                                             const TVec::T* Needles, const TVec::T* Classes) {
    constexpr std::size_t Parts = 64 / TVec::Width;
    TVec::T V[Parts], Class[Parts];
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        V[Part] = TVec::Load(P + Part * TVec::Width);
        Class[Part] = TVec::Zero();
    }
    for (std::size_t I = 0; I < Program.ByteCount; ++I) {
        for (std::size_t Part = 0; Part < Parts; ++Part)
            Class[Part] =
                TVec::Or(Class[Part], TVec::And(TVec::Equal(V[Part], Needles[I]), Classes[I]));
    }
    TBlockMasks Out{};
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        const unsigned Shift = static_cast<unsigned>(Part * TVec::Width);
        Out.Any |= TVec::HighBits<2>(Class[Part]) << Shift;
        Out.Separator |= TVec::HighBits<7>(Class[Part]) << Shift;
        Out.LineBreak |= TVec::HighBits<6>(Class[Part]) << Shift;
        Out.Quote |= TVec::HighBits<5>(Class[Part]) << Shift;
        Out.Star |= TVec::HighBits<4>(Class[Part]) << Shift;
        Out.Slash |= TVec::HighBits<3>(Class[Part]) << Shift;
        Out.Common |= TVec::HighBits<1>(Class[Part]) << Shift;
    }
    return Out;
}

KS51_TARGET void ClassifyBlocks(const char* Text, std::size_t Size, std::size_t FirstBlock,
                                std::size_t Blocks, const TClassifierProgram& Program,
                                TBlockMasks* Out) {
    TVec::T Needles[256], Classes[256];
    for (std::size_t I = 0; I < Program.ByteCount; ++I) {
        Needles[I] = TVec::Splat(Program.Bytes[I]);
        Classes[I] = TVec::Splat(Program.Classes[I]);
    }
    for (std::size_t B = 0; B < Blocks; ++B) {
        const std::size_t From = (FirstBlock + B) * 64;
        if (From + 64 <= Size) {
            Out[B] = ClassifyBlock(reinterpret_cast<const unsigned char*>(Text) + From, Program,
                                   Needles, Classes);
        } else {
            // The text's last, short block: read from a copy, never past the text.
            unsigned char Tail[64] = {};
            for (std::size_t I = From; I < Size; ++I)
                Tail[I - From] = static_cast<unsigned char>(Text[I]);
            Out[B] = ClassifyBlock(Tail, Program, Needles, Classes);
        }
    }
}
