#include "picture/JPEGEntropyCheck.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// ---- The file's structure

struct TMarkerWalk {
    explicit TMarkerWalk(std::span<const std::uint8_t> data) : Data(data) {}

    std::span<const std::uint8_t> Data;
    std::size_t Pos = 0;
    std::string Problem;

    bool Fail(const char* problem)
    {
        Problem = problem;
        return false;
    }
    bool FailMarker(const char* what, std::uint8_t marker)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s 0x%02X", what, marker);
        Problem = text;
        return false;
    }

    // Reads the next marker (after any fill bytes) into marker.
    bool NextMarker(std::uint8_t& marker)
    {
        if (Pos >= Data.size() || Data[Pos] != 0xFF) return Fail("a segment does not start with a marker");
        while (Pos < Data.size() && Data[Pos] == 0xFF) ++Pos;
        if (Pos >= Data.size()) return Fail("the file ends inside a marker");
        marker = Data[Pos++];
        if (marker == 0x00) return Fail("a segment does not start with a marker");
        return true;
    }

    // The payload of the segment that starts at Pos (its length field included in the count),
    // leaving Pos after it.
    bool Segment(std::span<const std::uint8_t>& payload)
    {
        if (Data.size() - Pos < 2) return Fail("the file ends inside a segment");
        const std::size_t length = static_cast<std::size_t>(Data[Pos]) << 8 | Data[Pos + 1];
        if (length < 2) return Fail("a segment has an impossible length");
        if (Data.size() - Pos < length) return Fail("the file ends inside a segment");
        payload = Data.subspan(Pos + 2, length - 2);
        Pos += length;
        return true;
    }
};

bool IsSof(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
bool IsRst(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
bool IsApp(std::uint8_t m) { return m >= 0xE0 && m <= 0xEF; }

long long DivideRoundingUp(long long a, long long b) { return (a + b - 1) / b; }

// A picture whose progressive scans would need more than this many blocks' worth of state
// (8 bytes a block) is not checked: 64 MiB, well beyond the largest picture that is shown.
constexpr long long MaxProgressiveBlocks = 1LL << 23;

struct TComponent {
    std::uint8_t Id = 0;
    int H = 1, V = 1;              // sampling factors
    long long BlocksWide = 0;      // the component's 8 x 8 blocks that hold picture samples
    long long BlocksHigh = 0;
    // Progressive pictures: which coefficients of each block are nonzero so far (bit k for
    // coefficient k in zigzag order), and the point transform of each coefficient's last
    // scan (-1 before its first).
    std::vector<std::uint64_t> NonZero;
    std::array<int, 64> CoefBits{};
};

// What the frame header says.
struct TFrame {
    bool Found = false;
    bool Progressive = false;
    TJpegHeader Header;
    std::vector<TComponent> Components;
    long long McusWide = 0;  // of an interleaved scan
    long long McusHigh = 0;
};

bool ReadSof(TMarkerWalk& walk, std::uint8_t marker, std::span<const std::uint8_t> p, TFrame& frame)
{
    if (frame.Found) return walk.Fail("the file has two frame headers");
    // Baseline, extended and progressive Huffman coding are what the decoders read;
    // arithmetic coding, lossless and hierarchical pictures are refused.
    if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
        return walk.FailMarker("unsupported JPEG process, frame marker", marker);
    if (p.size() < 6) return walk.Fail("the frame header is too short");
    if (p[0] != 8) return walk.Fail("only 8-bit samples are supported");
    frame.Found = true;
    frame.Progressive = marker == 0xC2;
    frame.Header.Height = p[1] << 8 | p[2];
    frame.Header.Width = p[3] << 8 | p[4];
    const int components = p[5];
    if (p.size() != 6 + 3u * components) return walk.Fail("the frame header has the wrong length");
    if (frame.Header.Width == 0) return walk.Fail("the picture has no columns");
    if (frame.Header.Height == 0) return walk.Fail("the picture has no rows");
    // Four channels are CMYK, or YCCK (which is CMYK too): not shown either way.
    frame.Header.ColourModel = components == 1 || components == 3 ? TJpegColourModel::Shown
                               : components == 4                  ? TJpegColourModel::Cmyk
                                                                  : TJpegColourModel::Unknown;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < components; ++i) {
        const std::uint8_t sampling = p[6 + 3 * i + 1];
        if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4)
            return walk.Fail("a component has an impossible sampling factor");
        TComponent c;
        c.Id = p[6 + 3 * i];
        c.H = sampling >> 4;
        c.V = sampling & 15;
        c.CoefBits.fill(-1);
        hMax = std::max(hMax, c.H);
        vMax = std::max(vMax, c.V);
        frame.Components.push_back(c);
    }
    for (TComponent& c : frame.Components) {
        c.BlocksWide = DivideRoundingUp(frame.Header.Width * c.H, 8LL * hMax);
        c.BlocksHigh = DivideRoundingUp(frame.Header.Height * c.V, 8LL * vMax);
    }
    frame.McusWide = DivideRoundingUp(frame.Header.Width, 8LL * hMax);
    frame.McusHigh = DivideRoundingUp(frame.Header.Height, 8LL * vMax);
    return true;
}

// ---- Huffman tables

// A table as a DHT segment defines it: how many codes of each length 1 to 16, and their
// values in code order.
struct THuffmanDefinition {
    bool Defined = false;
    std::array<std::uint8_t, 17> Counts{};
    std::array<std::uint8_t, 256> Values{};
};

// Tables by class (0 DC, 1 AC) and id.
using THuffmanDefinitions = std::array<std::array<THuffmanDefinition, 4>, 2>;

bool ReadDht(TMarkerWalk& walk, std::span<const std::uint8_t> p, THuffmanDefinitions& definitions)
{
    std::size_t at = 0;
    while (at < p.size()) {
        if (p.size() - at < 17) return walk.Fail("a Huffman table is cut short");
        const int tableClass = p[at] >> 4, id = p[at] & 15;
        if (tableClass > 1 || id > 3) return walk.Fail("a Huffman table has an impossible class or number");
        THuffmanDefinition& definition = definitions[tableClass][id];
        std::size_t count = 0;
        for (int length = 1; length <= 16; ++length) {
            definition.Counts[length] = p[at + length];
            count += p[at + length];
        }
        at += 17;
        if (count > 256) return walk.Fail("a Huffman table has more than 256 codes");
        if (p.size() - at < count) return walk.Fail("a Huffman table is cut short");
        std::copy_n(p.begin() + static_cast<std::ptrdiff_t>(at), count, definition.Values.begin());
        definition.Defined = true;
        at += count;
    }
    return true;
}

// A table ready for decoding: for each code length, the first and last code and where its
// values begin (the canonical Huffman code of the format).
class THuffmanTable {
public:
    // Builds the table; false when the code lengths overfill the code space (the all-ones
    // code of a length is not a code either) or a DC table has a value above 15.
    bool Build(const THuffmanDefinition& definition, bool dc)
    {
        FDefinition = &definition;
        int code = 0, index = 0;
        for (int length = 1; length <= 16; ++length) {
            FFirstCode[length] = code;
            FFirstIndex[length] = index;
            code += definition.Counts[length];
            index += definition.Counts[length];
            FLastCode[length] = definition.Counts[length] ? code - 1 : -1;
            if (code >= 1 << length) return false;
            code <<= 1;
        }
        if (dc)
            for (int i = 0; i < index; ++i)
                if (definition.Values[i] > 15) return false;
        return true;
    }

    int FirstCode(int length) const { return FFirstCode[length]; }
    int LastCode(int length) const { return FLastCode[length]; }
    std::uint8_t Value(int length, int code) const
    {
        return FDefinition->Values[static_cast<std::size_t>(FFirstIndex[length] + code - FFirstCode[length])];
    }

private:
    const THuffmanDefinition* FDefinition = nullptr;
    std::array<int, 17> FFirstCode{};
    std::array<int, 17> FLastCode{};
    std::array<int, 17> FFirstIndex{};
};

// ---- The compressed data of a scan

// Reads the bits of a scan's data from Pos on, taking 0xFF 0x00 as 0xFF, and stops at the
// first marker (or the end of the file): the data of an interval ends there.
class TBitReader {
public:
    TBitReader(std::span<const std::uint8_t> data, std::size_t pos) : FData(data), FPos(pos) {}

    std::size_t Pos() const { return FPos; }

    // Continues after a restart marker at pos.
    void Restart(std::size_t pos)
    {
        FPos = pos;
        FBitsLeft = 0;
    }

    // False when the data has ended.
    bool Bit(unsigned& bit)
    {
        if (FBitsLeft == 0) {
            if (FPos >= FData.size() || (FData[FPos] == 0xFF && (FPos + 1 >= FData.size() || FData[FPos + 1] != 0x00)))
                return false;
            FByte = FData[FPos];
            FPos += FByte == 0xFF ? 2 : 1;
            FBitsLeft = 8;
        }
        bit = FByte >> --FBitsLeft & 1u;
        return true;
    }

    // count (0 to 16) bits, first bit highest.
    bool Bits(int count, unsigned& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            unsigned bit = 0;
            if (!Bit(bit)) return false;
            value = value << 1 | bit;
        }
        return true;
    }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPos;
    unsigned FByte = 0;
    int FBitsLeft = 0;
};

// The decoding of one scan's data, block by block. Every failure leaves its reason in the
// walk's Problem.
class TScanCheck {
public:
    TScanCheck(TMarkerWalk& walk, TFrame& frame) : FWalk(walk), FFrame(frame), FBits(walk.Data, walk.Pos) {}

    bool Run(std::span<const std::uint8_t> sos, const THuffmanDefinitions& definitions, unsigned restartInterval);

private:
    struct TScanComponent {
        TComponent* Component = nullptr;
        const THuffmanTable* Dc = nullptr;
        const THuffmanTable* Ac = nullptr;
    };

    bool ReadHeader(std::span<const std::uint8_t> sos, const THuffmanDefinitions& definitions);
    bool Decode(const THuffmanTable& table, int& value);
    bool Ended() { return FWalk.Fail("the compressed data of a scan ends early"); }
    bool SequentialBlock(const TScanComponent& c);
    bool DcFirstBlock(const TScanComponent& c);
    bool AcFirstBlock(const TScanComponent& c, std::uint64_t& nonZero);
    bool AcRefineBlock(const TScanComponent& c, std::uint64_t& nonZero);
    bool Refine(std::uint64_t nonZero, int from, int to);
    bool EndOfInterval(bool last, unsigned& nextRst);

    TMarkerWalk& FWalk;
    TFrame& FFrame;
    TBitReader FBits;
    std::vector<TScanComponent> FComponents;
    std::array<THuffmanTable, 8> FTables;  // DC and AC table of each scan component
    int FSs = 0, FSe = 63, FAh = 0, FAl = 0;
    unsigned FEobRun = 0;
    unsigned FRestartInterval = 0;
};

bool TScanCheck::ReadHeader(std::span<const std::uint8_t> p, const THuffmanDefinitions& definitions)
{
    if (p.empty()) return FWalk.Fail("the scan header is too short");
    const std::size_t count = p[0];
    if (count < 1 || count > 4 || p.size() != 4 + 2 * count) return FWalk.Fail("the scan header has the wrong length");
    FSs = p[1 + 2 * count];
    FSe = p[2 + 2 * count];
    FAh = p[3 + 2 * count] >> 4;
    FAl = p[3 + 2 * count] & 15;
    const bool dcScan = FSs == 0;
    if (!FFrame.Progressive) {
        if (FSs != 0 || FSe != 63 || FAh != 0 || FAl != 0) return FWalk.Fail("a sequential scan with a progressive header");
    } else if ((dcScan && FSe != 0) || (!dcScan && (FSs > FSe || FSe > 63 || count != 1)) ||
               (FAh != 0 && FAl != FAh - 1) || FAl > 13) {
        return FWalk.Fail("a progressive scan with impossible parameters");
    }

    int blocksInMcu = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t id = p[1 + 2 * i];
        const auto found = std::find_if(FFrame.Components.begin(), FFrame.Components.end(),
                                        [id](const TComponent& c) { return c.Id == id; });
        if (found == FFrame.Components.end()) return FWalk.Fail("a scan names a component the frame does not have");
        for (const TScanComponent& seen : FComponents)
            if (seen.Component == &*found) return FWalk.Fail("a scan names a component twice");
        TScanComponent c;
        c.Component = &*found;
        blocksInMcu += found->H * found->V;

        // The tables this scan decodes with: DC and AC in a sequential scan, DC in the first
        // pass of a progressive DC scan, AC in a progressive AC scan.
        const int dcId = p[2 + 2 * i] >> 4, acId = p[2 + 2 * i] & 15;
        const bool needDc = !FFrame.Progressive || (dcScan && FAh == 0);
        const bool needAc = !FFrame.Progressive || !dcScan;
        if ((needDc && (dcId > 3 || !definitions[0][dcId].Defined)) ||
            (needAc && (acId > 3 || !definitions[1][acId].Defined)))
            return FWalk.Fail("a scan uses a Huffman table that is not defined");
        if (needDc) {
            if (!FTables[2 * i].Build(definitions[0][dcId], true)) return FWalk.Fail("a Huffman table is invalid");
            c.Dc = &FTables[2 * i];
        }
        if (needAc) {
            if (!FTables[2 * i + 1].Build(definitions[1][acId], false)) return FWalk.Fail("a Huffman table is invalid");
            c.Ac = &FTables[2 * i + 1];
        }

        if (FFrame.Progressive) {
            // Each pass over a coefficient refines by one bit the point transform of the pass
            // before it, and AC coefficients come after the DC pass that starts their block.
            std::array<int, 64>& bits = found->CoefBits;
            if (!dcScan && bits[0] < 0) return FWalk.Fail("an AC scan comes before the first DC scan");
            for (int k = FSs; k <= FSe; ++k) {
                if (FAh != std::max(bits[k], 0)) return FWalk.Fail("the progressive scans do not fit together");
                bits[k] = FAl;
            }
            if (!dcScan && found->NonZero.empty()) {
                long long blocks = 0;
                for (const TComponent& any : FFrame.Components) blocks += any.BlocksWide * any.BlocksHigh;
                if (blocks > MaxProgressiveBlocks) return FWalk.Fail("the progressive picture is too large");
                found->NonZero.assign(static_cast<std::size_t>(found->BlocksWide * found->BlocksHigh), 0);
            }
        }
        FComponents.push_back(c);
    }
    if (count > 1 && blocksInMcu > 10) return FWalk.Fail("an interleaved scan has too many blocks in each unit");
    return true;
}

bool TScanCheck::Decode(const THuffmanTable& table, int& value)
{
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
        unsigned bit = 0;
        if (!FBits.Bit(bit)) return Ended();
        code = code << 1 | static_cast<int>(bit);
        if (code <= table.LastCode(length)) {
            value = table.Value(length, code);
            return true;
        }
    }
    return FWalk.Fail("a Huffman code that is not in its table");
}

bool TScanCheck::SequentialBlock(const TScanComponent& c)
{
    int s = 0;
    unsigned extra = 0;
    if (!Decode(*c.Dc, s)) return false;
    if (!FBits.Bits(s, extra)) return Ended();
    for (int k = 1; k < 64;) {
        int rs = 0;
        if (!Decode(*c.Ac, rs)) return false;
        const int run = rs >> 4, size = rs & 15;
        if (size == 0 && run != 15) return true;  // end of block
        // A coefficient after run zeros, or sixteen zeros; either must fit within the block.
        k += run;
        if (k > 63) return FWalk.Fail("a block has more than 64 coefficients");
        if (!FBits.Bits(size, extra)) return Ended();
        ++k;
    }
    return true;
}

bool TScanCheck::DcFirstBlock(const TScanComponent& c)
{
    if (FAh != 0) {
        unsigned bit = 0;
        return FBits.Bit(bit) || Ended();
    }
    int s = 0;
    unsigned extra = 0;
    if (!Decode(*c.Dc, s)) return false;
    return FBits.Bits(s, extra) || Ended();
}

bool TScanCheck::AcFirstBlock(const TScanComponent& c, std::uint64_t& nonZero)
{
    for (int k = FSs; k <= FSe;) {
        int rs = 0;
        unsigned extra = 0;
        if (!Decode(*c.Ac, rs)) return false;
        const int run = rs >> 4, size = rs & 15;
        if (size == 0 && run != 15) {
            // This block and the next 2^run - 1 + extra ones end here.
            if (!FBits.Bits(run, extra)) return Ended();
            FEobRun = (1u << run) + extra - 1;
            return true;
        }
        k += run;
        if (k > FSe) return FWalk.Fail("a block has coefficients beyond its scan's band");
        if (!FBits.Bits(size, extra)) return Ended();
        if (size != 0) nonZero |= std::uint64_t{1} << k;
        ++k;
    }
    return true;
}

// Reads the correction bit of each coefficient from..to that is nonzero already.
bool TScanCheck::Refine(std::uint64_t nonZero, int from, int to)
{
    for (int k = from; k <= to; ++k)
        if (nonZero >> k & 1) {
            unsigned bit = 0;
            if (!FBits.Bit(bit)) return Ended();
        }
    return true;
}

bool TScanCheck::AcRefineBlock(const TScanComponent& c, std::uint64_t& nonZero)
{
    if (FEobRun > 0) {
        --FEobRun;
        return Refine(nonZero, FSs, FSe);
    }
    for (int k = FSs; k <= FSe;) {
        int rs = 0;
        if (!Decode(*c.Ac, rs)) return false;
        int run = rs >> 4;
        const int size = rs & 15;
        unsigned extra = 0;
        if (size == 0 && run != 15) {
            if (!FBits.Bits(run, extra)) return Ended();
            FEobRun = (1u << run) + extra - 1;
            return Refine(nonZero, k, FSe);
        }
        if (size > 1) return FWalk.Fail("a refining scan has a coefficient larger than one bit");
        if (size == 1 && !FBits.Bit(extra)) return Ended();
        // Skip run coefficients that are zero so far (correcting the nonzero ones on the
        // way), then the new coefficient takes the next zero one; sixteen zeros for ZRL.
        int zeros = size == 1 ? run : 16;
        for (;; ++k) {
            if (k > FSe) return FWalk.Fail("a block has coefficients beyond its scan's band");
            if (nonZero >> k & 1) {
                unsigned bit = 0;
                if (!FBits.Bit(bit)) return Ended();
            } else if (zeros-- == 0 || (size == 0 && zeros == 0)) {
                break;
            }
        }
        if (size == 1) nonZero |= std::uint64_t{1} << k;
        ++k;
    }
    return true;
}

// At the end of a restart interval (last: of the scan), after the padding bits of the byte
// read last: the next restart marker in turn, or the marker after the scan. Nothing may come
// between.
bool TScanCheck::EndOfInterval(bool last, unsigned& nextRst)
{
    const std::span<const std::uint8_t> data = FWalk.Data;
    std::size_t pos = FBits.Pos();
    if (pos >= data.size()) return FWalk.Fail("the file ends inside a scan");
    if (data[pos] != 0xFF) return FWalk.Fail("a scan has more compressed data than its blocks need");
    std::size_t marker = pos + 1;
    while (marker < data.size() && data[marker] == 0xFF) ++marker;
    if (marker >= data.size()) return FWalk.Fail("the file ends inside a scan");
    const std::uint8_t byte = data[marker];
    if (byte == 0x00) return FWalk.Fail("a scan has more compressed data than its blocks need");
    if (IsRst(byte)) {
        if (FRestartInterval == 0 || byte != 0xD0 + nextRst) return FWalk.FailMarker("restart marker out of place:", byte);
        nextRst = (nextRst + 1) % 8;
        pos = marker + 1;
        FBits.Restart(pos);
        FEobRun = 0;
    } else if (!last) {
        return FWalk.Fail("a restart marker is missing");
    }
    // An encoder may end the last interval with a restart marker; the data after it must
    // then be the next marker too.
    if (last) FWalk.Pos = pos;
    return true;
}

bool TScanCheck::Run(std::span<const std::uint8_t> sos, const THuffmanDefinitions& definitions,
                     unsigned restartInterval)
{
    if (!ReadHeader(sos, definitions)) return false;
    FRestartInterval = restartInterval;
    const bool interleaved = FComponents.size() > 1;
    const TComponent& single = *FComponents[0].Component;
    const long long mcusWide = interleaved ? FFrame.McusWide : single.BlocksWide;
    const long long mcus = mcusWide * (interleaved ? FFrame.McusHigh : single.BlocksHigh);
    const bool dcScan = FSs == 0;
    unsigned nextRst = 0;
    long long inInterval = 0;  // MCUs decoded since the last restart
    for (long long mcu = 0; mcu < mcus;) {
        if (restartInterval != 0 && inInterval == restartInterval) {
            // No restart marker where none may be: they only follow an interval's MCUs.
            if (!EndOfInterval(false, nextRst)) return false;
            inInterval = 0;
        }
        if (!FFrame.Progressive) {
            for (const TScanComponent& c : FComponents)
                for (int b = 0; b < (interleaved ? c.Component->H * c.Component->V : 1); ++b)
                    if (!SequentialBlock(c)) return false;
        } else if (dcScan) {
            for (const TScanComponent& c : FComponents)
                for (int b = 0; b < (interleaved ? c.Component->H * c.Component->V : 1); ++b)
                    if (!DcFirstBlock(c)) return false;
        } else if (FAh == 0 && FEobRun > 0) {
            // A run of empty blocks in a first AC pass reads nothing: skipped in one step, up
            // to the end of the interval.
            long long skip = std::min<long long>(FEobRun, mcus - mcu);
            if (restartInterval != 0) skip = std::min<long long>(skip, restartInterval - inInterval);
            FEobRun -= static_cast<unsigned>(skip);
            mcu += skip;
            inInterval += skip;
            continue;
        } else {
            std::uint64_t& nonZero = FComponents[0].Component->NonZero[static_cast<std::size_t>(mcu)];
            if (!(FAh == 0 ? AcFirstBlock(FComponents[0], nonZero) : AcRefineBlock(FComponents[0], nonZero)))
                return false;
        }
        ++mcu;
        ++inInterval;
    }
    return EndOfInterval(true, nextRst);
}

// Reads the headers up to the first scan into frame. With whole, walks the rest of the file
// as well, up to the end marker, and checks the compressed data of every scan.
bool Walk(TMarkerWalk& walk, TFrame& frame, bool whole)
{
    const std::span<const std::uint8_t> data = walk.Data;
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return walk.Fail("no start marker");
    walk.Pos = 2;
    unsigned restartInterval = 0;
    int scans = 0;
    THuffmanDefinitions tables;
    for (;;) {
        std::uint8_t marker = 0;
        if (!walk.NextMarker(marker)) return false;
        if (marker == 0xD9) {  // end of image
            if (scans == 0) return walk.Fail("the file has no picture data");
            if (walk.Pos != data.size()) return walk.Fail("data follows the end marker");
            return true;
        }
        if (marker == 0xD8 || marker == 0x01 || IsRst(marker)) return walk.FailMarker("unexpected marker", marker);
        std::span<const std::uint8_t> payload;
        if (!walk.Segment(payload)) return false;
        if (IsSof(marker)) {
            if (!ReadSof(walk, marker, payload, frame)) return false;
        } else if (marker == 0xDD) {  // restart interval
            if (payload.size() != 2) return walk.Fail("the restart interval has the wrong length");
            restartInterval = static_cast<unsigned>(payload[0] << 8 | payload[1]);
        } else if (marker == 0xC4) {
            if (whole && !ReadDht(walk, payload, tables)) return false;
        } else if (marker == 0xDA) {  // start of scan
            if (!frame.Found) return walk.Fail("a scan comes before the frame header");
            if (!whole) return true;
            if (++scans > MaxJpegScans) {
                walk.Problem = "more than ";
                walk.Problem += std::to_string(MaxJpegScans);
                walk.Problem += " scans";
                return false;
            }
            if (!TScanCheck(walk, frame).Run(payload, tables, restartInterval)) return false;
        } else if (!(marker == 0xDB || marker == 0xFE || marker == 0xDC || IsApp(marker))) {
            // Anything but tables, comments and application data, whose contents matter only
            // to the decoder.
            return walk.FailMarker("unknown marker", marker);
        }
    }
}

bool RunWalk(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem, bool whole)
{
    TMarkerWalk walk{data};
    TFrame frame;
    if (!Walk(walk, frame, whole)) {
        problem = walk.Problem;
        return false;
    }
    header = frame.Header;
    return true;
}

}  // namespace

bool ReadJpegFrameHeader(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem)
{
    return RunWalk(data, header, problem, false);
}

bool CheckJpegFile(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem)
{
    return RunWalk(data, header, problem, true);
}
