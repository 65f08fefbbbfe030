/*
 * Turns shader assembly text into bytecode, one instruction per source line. assemble writes a
 * header and refills the register table for the requested version. It then hands each line to
 * assembleLine, which finds the opcode, checks its flags and operand count, and calls
 * assembleOperand for each operand; every byte is appended to _agalcode. The opcode and sampler
 * tables are static and filled by the first constructor, while the static register table is
 * refilled on every assemble call. Any error stops assembly, leaves a message in _error and
 * empties the returned bytes.
 */
#include "engine/render/utils/ShaderAssembler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/Trace.h"
#include "platform/gpu/Context3D.h"

namespace engine::utils {

// Set by init, so the opcode and sampler tables are filled once per process, by the first
// ShaderAssembler constructed.
bool ShaderAssembler::initialized = false;
std::map<std::string, std::shared_ptr<ShaderAssembler::OpCode>> ShaderAssembler::sOpMap;
std::map<std::string, std::shared_ptr<ShaderAssembler::Register>> ShaderAssembler::sRegMap;
std::map<std::string, std::shared_ptr<ShaderAssembler::Sampler>> ShaderAssembler::sSampleMap;

namespace {

// Matches leading and trailing whitespace; it is built once, on first use.
const std::regex& outerSpaces() {
    static const std::regex r("^\\s+|\\s+$");
    return r;
}

// Bytes are written low first: put32(0x0102) appends 02 01 00 00.
void put8(ShaderAssembler::Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
}
void put16(ShaderAssembler::Bytes& b, uint32_t v) {
    put8(b, v);
    put8(b, v >> 8);
}
void put32(ShaderAssembler::Bytes& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}

// The first run of decimal digits, modulo 2^32; 0 when there is none.
uint32_t firstNumber(const std::string& text) {
    std::size_t i = text.find_first_of("0123456789");
    uint32_t value = 0;
    for (; i != std::string::npos && i < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[i]));
         ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    return value;
}

// An option word read as a number; not-a-number when it is none.
double readNumber(const std::string& word) {
    return word.empty() ? std::nan("") : platform::parseNumber(word);
}

// Default stream formatting, with six significant digits.
std::string formatSeconds(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

}  // namespace

std::string ShaderAssembler::OpCode::toString() const {
    return "[OpCode name=\"" + _name + "\", numRegister=" + std::to_string(_numRegister) +
           ", emitCode=" + std::to_string(_emitCode) + ", flags=" + std::to_string(_flags) + "]";
}

std::string ShaderAssembler::Register::toString() const {
    return "[Register name=\"" + _name + "\", longName=\"" + _longName +
           "\", emitCode=" + std::to_string(_emitCode) + ", range=" + std::to_string(_range) +
           ", flags=" + std::to_string(_flags) + "]";
}

std::string ShaderAssembler::Sampler::toString() const {
    return "[Sampler name=\"" + _name + "\", flag=\"" + std::to_string(_flag) +
           "\", mask=" + std::to_string(_mask) + "]";
}

ShaderAssembler::ShaderAssembler(bool debugging) : debugEnabled(debugging) {
    if (!initialized) init();
}

void ShaderAssembler::init() {
    initialized = true;
    // Each entry gives the name, operand count, emitted code and flags.
    auto op = [](const char* name, uint32_t n, uint32_t code, uint32_t flags) {
        sOpMap[name] = std::make_shared<OpCode>(name, n, code, flags);
    };
    op(MOV, 2, 0x00, 0);
    op(ADD, 3, 0x01, 0);
    op(SUB, 3, 0x02, 0);
    op(MUL, 3, 0x03, 0);
    op(DIV, 3, 0x04, 0);
    op(RCP, 2, 0x05, 0);
    op(MIN, 3, 0x06, 0);
    op(MAX, 3, 0x07, 0);
    op(FRC, 2, 0x08, 0);
    op(SQT, 2, 0x09, 0);
    op(RSQ, 2, 0x0a, 0);
    op(POW, 3, 0x0b, 0);
    op(LOG, 2, 0x0c, 0);
    op(EXP, 2, 0x0d, 0);
    op(NRM, 2, 0x0e, 0);
    op(SIN, 2, 0x0f, 0);
    op(COS, 2, 0x10, 0);
    op(CRS, 3, 0x11, 0);
    op(DP3, 3, 0x12, 0);
    op(DP4, 3, 0x13, 0);
    op(ABS, 2, 0x14, 0);
    op(NEG, 2, 0x15, 0);
    op(SAT, 2, 0x16, 0);
    op(M33, 3, 0x17, OP_SPECIAL_MATRIX);
    op(M44, 3, 0x18, OP_SPECIAL_MATRIX);
    op(M34, 3, 0x19, OP_SPECIAL_MATRIX);
    op(DDX, 2, 0x1a, OP_VERSION2 | OP_FRAG_ONLY);
    op(DDY, 2, 0x1b, OP_VERSION2 | OP_FRAG_ONLY);
    // The conditionals share the no-destination and version-2 flags. assembleLine therefore
    // rejects them below version 2, and assembleOperand treats their first operand as a source.
    const uint32_t cond = OP_INCNEST | OP_VERSION2 | OP_NO_DEST | OP_SCALAR;
    op(IFE, 2, 0x1c, cond);
    op(INE, 2, 0x1d, cond);
    op(IFG, 2, 0x1e, cond);
    op(IFL, 2, 0x1f, cond);
    // With zero operands, these emit only the opcode followed by 20 zero bytes of padding.
    op(ELS, 0, 0x20, OP_DECNEST | cond);
    op(EIF, 0, 0x21, OP_DECNEST | OP_VERSION2 | OP_NO_DEST | OP_SCALAR);
    op(KIL, 1, 0x27, OP_NO_DEST | OP_FRAG_ONLY);
    op(TEX, 3, 0x28, OP_FRAG_ONLY | OP_SPECIAL_TEX);
    op(SGE, 3, 0x29, 0);
    op(SLT, 3, 0x2a, 0);
    op(SGN, 2, 0x2b, 0);
    op(SEQ, 3, 0x2c, 0);
    op(SNE, 3, 0x2d, 0);

    // Each option shifts its value into one field of the sampler word. Several words share a
    // field, so within an option list the last word for a field wins; wrap and repeat, and nomip
    // and mipnone, give equal values.
    auto opt = [](const char* name, uint32_t shift, uint32_t value) {
        sSampleMap[name] = std::make_shared<Sampler>(name, shift, value);
    };
    opt(RGBA, SAMPLER_TYPE_SHIFT, 0);
    opt(DXT1, SAMPLER_TYPE_SHIFT, 1);
    opt(DXT5, SAMPLER_TYPE_SHIFT, 2);
    opt(VIDEO, SAMPLER_TYPE_SHIFT, 3);
    opt(D2, SAMPLER_DIM_SHIFT, 0);
    opt(D3, SAMPLER_DIM_SHIFT, 2);
    opt(CUBE, SAMPLER_DIM_SHIFT, 1);
    opt(MIPNEAREST, SAMPLER_MIPMAP_SHIFT, 1);
    opt(MIPLINEAR, SAMPLER_MIPMAP_SHIFT, 2);
    opt(MIPNONE, SAMPLER_MIPMAP_SHIFT, 0);
    opt(NOMIP, SAMPLER_MIPMAP_SHIFT, 0);
    opt(NEAREST, SAMPLER_FILTER_SHIFT, 0);
    opt(LINEAR, SAMPLER_FILTER_SHIFT, 1);
    opt(ANISOTROPIC2X, SAMPLER_FILTER_SHIFT, 2);
    opt(ANISOTROPIC4X, SAMPLER_FILTER_SHIFT, 3);
    opt(ANISOTROPIC8X, SAMPLER_FILTER_SHIFT, 4);
    opt(ANISOTROPIC16X, SAMPLER_FILTER_SHIFT, 5);
    opt(CENTROID, SAMPLER_SPECIAL_SHIFT, 1);
    opt(SINGLE, SAMPLER_SPECIAL_SHIFT, 2);
    opt(IGNORESAMPLER, SAMPLER_SPECIAL_SHIFT, 4);
    opt(REPEAT, SAMPLER_REPEAT_SHIFT, 1);
    opt(WRAP, SAMPLER_REPEAT_SHIFT, 1);
    opt(CLAMP, SAMPLER_REPEAT_SHIFT, 0);
    opt(CLAMP_U_REPEAT_V, SAMPLER_REPEAT_SHIFT, 2);
    opt(REPEAT_U_CLAMP_V, SAMPLER_REPEAT_SHIFT, 3);
}

// The range is the highest index allowed, and ignorelimits sets 1024 for every register. For
// example, vc accepts vc0 to vc127 under version 1 and up to vc249 under version 2. fd has -1
// under version 1, so every fd operand is rejected.
void ShaderAssembler::initregmap(uint32_t version, bool ignorelimits) {
    // Highest valid index for version 1, version 2 and any other version.
    auto reg = [&](const char* name, const char* longName, uint32_t code, int32_t v1, int32_t v2,
                   int32_t other, uint32_t flags) {
        int32_t range = ignorelimits ? 1024 : version == 1 ? v1 : version == 2 ? v2 : other;
        sRegMap[name] = std::make_shared<Register>(name, longName, code, range, flags);
    };
    reg(VA, "vertex attribute", 0, 7, 7, 15, REG_VERT | REG_READ);
    reg(VC, "vertex constant", 1, 127, 249, 249, REG_VERT | REG_READ);
    reg(VT, "vertex temporary", 2, 7, 25, 25, REG_VERT | REG_WRITE | REG_READ);
    reg(VO, "vertex output", 3, 0, 0, 0, REG_VERT | REG_WRITE);
    reg(VI, "varying", 4, 7, 9, 9, REG_VERT | REG_FRAG | REG_READ | REG_WRITE);
    reg(FC, "fragment constant", 1, 27, 63, 199, REG_FRAG | REG_READ);
    reg(FT, "fragment temporary", 2, 7, 25, 25, REG_FRAG | REG_WRITE | REG_READ);
    reg(FS, "texture sampler", 5, 7, 7, 7, REG_FRAG | REG_READ);
    reg(FO, "fragment output", 3, 0, 3, 3, REG_FRAG | REG_WRITE);
    reg(FD, "fragment depth output", 6, -1, 0, 0, REG_FRAG | REG_WRITE);
    // Each alias points at the same Register object as the name it stands for, sharing its code
    // and range.
    sRegMap["op"] = sRegMap[VO];
    sRegMap["i"] = sRegMap[VI];
    sRegMap["v"] = sRegMap[VI];
    sRegMap["oc"] = sRegMap[FO];
    sRegMap["od"] = sRegMap[FD];
    sRegMap["fi"] = sRegMap[VI];
}

// Output and error are reset on each call, so one assembler can build several programs in turn.
ShaderAssembler::Bytes ShaderAssembler::assemble(const std::string& mode, const std::string& source,
                                                 uint32_t version, bool ignorelimits) {
    const double start = platform::Clock::now();
    _agalcode = Bytes();
    _error.clear();

    const bool isFrag = mode == FRAGMENT;
    // With a bad mode the header is still written, but the line loop never starts and the error
    // path below clears the bytes.
    if (!isFrag && mode != VERTEX)
        _error = "ERROR: mode needs to be \"fragment\" or \"vertex\" but is \"" + mode + "\".";

    // The header goes out before any line is checked and is always 7 bytes: 1 + 4 + 1 + 1.
    put8(_agalcode, 0xa0);
    put32(_agalcode, version);
    put8(_agalcode, 0xa1);
    put8(_agalcode, isFrag ? 1 : 0);

    initregmap(version, ignorelimits);

    static const std::regex breaks("[\\f\\n\\r\\v]+");
    const std::string joined = std::regex_replace(source, breaks, "\n");
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = joined.find('\n', from);
        lines.push_back(
            joined.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }

    // opts outlives each line: a line without a <...> group keeps the options of the last line
    // that had one.
    int opCount = 0;
    std::vector<std::string> opts;
    std::size_t i = 0;
    for (; i < lines.size() && _error.empty(); ++i)
        if (!assembleLine(i, lines, isFrag, version, opCount, opts)) break;

    // i still indexes the failing line because the loop breaks before incrementing. For a bad mode
    // it is 0, and lines always holds at least one entry.
    if (!_error.empty()) {
        _error += "\n  at line " + std::to_string(i) + " " + lines[i];
        _agalcode.clear();
        platform::trace(_error);
    }
    // The dump shows 16 bytes per row, with a space before every fourth byte.
    if (debugEnabled) {
        std::string dump = "generated bytecode:";
        char hex[3];
        for (std::size_t n = 0; n < _agalcode.size(); ++n) {
            if (n % 16 == 0) dump += "\n";
            if (n % 4 == 0) dump += " ";
            std::snprintf(hex, sizeof hex, "%02x", _agalcode[n]);
            dump += hex;
        }
        platform::trace(dump);
    }
    // The clock difference divided by 1000 is printed as seconds.
    if (verbose)
        platform::trace("ShaderAssembler.assemble time: " +
                        formatSeconds((platform::Clock::now() - start) / 1000.0) + "s");
    return _agalcode;
}

// Returns false only after setting _error; unknown or empty lines return true and emit nothing.
bool ShaderAssembler::assembleLine(std::size_t i, const std::vector<std::string>& lines,
                                   bool isFrag, uint32_t version, int& opCount,
                                   std::vector<std::string>& opts) {
    // Trimming happens before the comment is cut, so spaces before "//" remain; the patterns below
    // skip them.
    std::string line = std::regex_replace(lines[i], outerSpaces(), "");
    if (std::size_t comment = line.find("//"); comment != std::string::npos)
        line = line.substr(0, comment);

    static const std::regex optionGroup("<.*>");
    static const std::regex optionWord("([\\w\\.\\-\\+]+)");
    std::smatch m;
    // Everything from the first '<' onward is read as option words and cut off the line. For
    // example, "<2d, clamp, linear>" yields 2d, clamp and linear, replacing the earlier options.
    if (std::regex_search(line, m, optionGroup)) {
        const std::size_t at = static_cast<std::size_t>(m.position(0));
        const std::string group = line.substr(at);
        opts.clear();
        for (auto it = std::sregex_iterator(group.begin(), group.end(), optionWord);
             it != std::sregex_iterator(); ++it)
            opts.push_back(it->str());
        line = line.substr(0, at);
    }

    // The mnemonic is the first three word characters, so "m44" and "dp4" are found, and a longer
    // word is matched by its first three letters.
    static const std::regex mnemonic("^\\w{3}");
    const OpCode* op = nullptr;
    std::string name;
    if (std::regex_search(line, m, mnemonic)) {
        name = m.str(0);
        auto found = sOpMap.find(name);
        if (found != sOpMap.end()) op = found->second.get();
        if (debugEnabled) platform::trace(op ? op->toString() : "null");
    }
    // A line of three or more characters with an unknown mnemonic produces a warning; shorter
    // leftovers, such as an empty line, pass silently.
    if (!op) {
        if (line.size() >= 3)
            platform::trace("warning: bad line " + std::to_string(i) + ": " + lines[i]);
        return true;
    }
    // The operand text starts right after the mnemonic.
    line = line.substr(line.find(name) + 3);

    if ((op->flags() & OP_VERSION2) && version < 2) {
        _error = "error: opcode requires version 2.";
        return false;
    }
    if ((op->flags() & OP_VERT_ONLY) && isFrag) {
        _error = "error: opcode is only allowed in vertex programs.";
        return false;
    }
    if ((op->flags() & OP_FRAG_ONLY) && !isFrag) {
        _error = "error: opcode is only allowed in fragment programs.";
        return false;
    }
    if (verbose) platform::trace("emit opcode=" + op->toString());

    // The opcode bytes go out before the count check; on failure assemble clears them with
    // everything else.
    put32(_agalcode, op->emitCode());
    if (++opCount > static_cast<int>(MAX_OPCODES)) {
        _error = "error: too many opcodes. maximum is 2048.";
        return false;
    }

    // Each match is one operand: either an indexed form such as vc[vt0.x+4].xy, or a plain
    // register with an optional number and swizzle such as ft1.xyz. Case is ignored.
    static const std::regex operand(
        "vc\\[([vof][acostdip]?)(\\d*)?(\\.[xyzw](\\+\\d{1,3})?)?\\](\\.[xyzw]{1,4})?|([vof]["
        "acostdip]?)(\\d*)?(\\.[xyzw]{1,4})?",
        std::regex::icase);
    std::vector<std::string> regs;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), operand);
         it != std::sregex_iterator(); ++it)
        regs.push_back(it->str());
    // For example, "mov ft0, ft1" finds 2 operands, matching mov's count, while "mov ft0" fails
    // with "found 1 but expected 2".
    if (regs.size() != op->numRegister()) {
        _error = "error: wrong number of operands. found " + std::to_string(regs.size()) +
                 " but expected " + std::to_string(op->numRegister()) + ".";
        return false;
    }

    // Each instruction's operand area is 160 bits: a destination takes 32 and a source or sampler
    // 64, and the rest is zero-filled. mov uses 32 + 64 and gets 8 zero bytes, while ife uses 32
    // zero bits + 64 + 64 and gets none.
    int budget = 160;
    bool ok = true;
    // Operand assembly stops at the first failure, but the padding still runs; the error then
    // makes assemble discard everything.
    for (std::size_t j = 0; j < regs.size() && ok; ++j)
        ok = assembleOperand(j, regs[j], *op, isFrag, opts, budget);
    for (; budget > 0; budget -= 8) put8(_agalcode, 0);
    return ok;
}

// t is taken by value so it can be rewritten while parsing.
bool ShaderAssembler::assembleOperand(std::size_t j, std::string t, const OpCode& op, bool isFrag,
                                      const std::vector<std::string>& opts, int& budget) {
    const std::string js = std::to_string(j);
    std::string b;
    bool relative = false;
    static const std::regex brackets("\\[.*\\]", std::regex::icase);
    std::smatch m;
    // For an indexed operand the bracket text is kept in b and replaced by "0", so
    // "vc[vt0.x+4].xy" becomes "vc0.xy".
    if (std::regex_search(t, m, brackets)) {
        b = m.str(0);
        t.replace(t.find(b), b.size(), "0");
        relative = true;
        if (verbose) platform::trace("IS REL");
    }

    // Up to two leading letters name the register: "ft1" gives "ft", and "v0" gives "v".
    static const std::regex letters("^\\b[A-Za-z]{1,2}");
    const Register* reg = nullptr;
    if (std::regex_search(t, m, letters)) {
        auto found = sRegMap.find(m.str(0));
        if (found != sRegMap.end()) reg = found->second.get();
    }
    if (debugEnabled) platform::trace(reg ? reg->toString() : "null");
    if (!reg) {
        _error = "error: could not find register name for operand " + js + " (" + t + ").";
        return false;
    }
    // Fragment programs refuse vertex-only registers and any indexed operand; vertex programs
    // refuse fragment-only registers.
    if (isFrag) {
        if (!(reg->flags() & REG_FRAG)) {
            _error =
                "error: register operand " + js + " (" + t + ") only allowed in vertex programs.";
            return false;
        }
        if (relative) {
            _error = "error: register operand " + js + " (" + t +
                     ") relative adressing not allowed in fragment programs.";
            return false;
        }
    } else if (!(reg->flags() & REG_VERT)) {
        _error =
            "error: register operand " + js + " (" + t + ") only allowed in fragment programs.";
        return false;
    }

    // This strips the register name. When the matched key differs from the register's own name, as
    // with an alias, only the first character is dropped, and the index is still the first digit
    // run.
    if (std::size_t at = t.find(reg->name()); at != std::string::npos)
        t = t.substr(at + reg->name().size());
    else
        t = t.substr(1);

    // For an indexed operand the number comes from the bracket text, for example 0 from
    // "[vt0.x+4]".
    const uint32_t index = firstNumber(relative ? b : t);
    // The comparison is 64-bit signed, so a range of -1 rejects even index 0. The message reports
    // range + 1: vc200 under version 1 "exceeds limit of 128".
    if (static_cast<int64_t>(index) > static_cast<int64_t>(reg->range())) {
        _error = "error: register operand " + js + " (" + t + ") index exceeds limit of " +
                 std::to_string(static_cast<int64_t>(reg->range()) + 1) + ".";
        return false;
    }

    // Only operand 0 can be a destination, and only operand 2 of an opcode flagged OP_SPECIAL_TEX
    // is a sampler.
    const bool isDest = j == 0 && !(op.flags() & OP_NO_DEST);
    const bool isSampler = j == 2 && (op.flags() & OP_SPECIAL_TEX);
    if (relative && isDest) {
        _error = "error: relative can not be destination";
        return false;
    }

    static const std::regex components("(\\.[xyzw]{1,4})");
    uint32_t maskOrSwizzle = 0;
    // Maps x, y, z and w to 0, 1, 2 and 3.
    auto component = [](char c) -> uint32_t {
        return c == 'w' ? 3u : static_cast<uint32_t>(c - 'x');
    };
    if (std::regex_search(t, m, components)) {
        const std::string letters_ = m.str(0).substr(1);
        // A destination mask sets one bit per letter, so ".xz" gives 1 + 4 = 5.
        if (isDest) {
            for (char c : letters_) maskOrSwizzle |= 1u << component(c);
        } else {
            // A source swizzle packs two bits per lane and repeats the last letter: ".xy" gives 0
            // + (1<<2) + (1<<4) + (1<<6) = 84.
            std::size_t k = 0;
            uint32_t last = 0;
            for (; k < letters_.size(); ++k) {
                last = component(letters_[k]);
                maskOrSwizzle |= last << (k * 2);
            }
            for (; k < 4; ++k) maskOrSwizzle |= last << (k * 2);
        }
    } else {
        // Without letters, a destination writes all four lanes (0xf) and a source reads them in
        // order (0xe4 is 0, 1, 2, 3 at two bits each).
        maskOrSwizzle = isDest ? 0xf : 0xe4;
    }

    uint32_t indexType = 0, select = 0, offset = 0;
    // The index register's code, its single lane and an offset of at most 255 come from the
    // bracket text. For example, "[vt0.x+4]" gives vt's code, lane 0 and offset 4.
    if (relative) {
        static const std::regex indexLetters("[A-Za-z]{1,2}", std::regex::icase);
        const Register* indexReg = nullptr;
        if (std::regex_search(b, m, indexLetters)) {
            auto found = sRegMap.find(m.str(0));
            if (found != sRegMap.end()) indexReg = found->second.get();
        }
        if (!indexReg) {
            _error = "error: bad index register";
            return false;
        }
        const std::string indexName = m.str(0);
        indexType = indexReg->emitCode();
        static const std::regex selection("(\\.[xyzw]{1,1})");
        if (!std::regex_search(b, m, selection)) {
            _error = "error: bad index register select";
            return false;
        }
        const std::string selText = m.str(0);
        select = component(selText[1]);
        static const std::regex plus("\\+\\d{1,3}");
        // At most three digits are read, so offsets 256 to 999 reach the range check below.
        if (std::regex_search(b, m, plus))
            offset = static_cast<uint32_t>(std::stoul(m.str(0).substr(1)));
        if (offset > 255) {
            _error = "error: index offset " + std::to_string(offset) + " out of bounds. [0..255]";
            return false;
        }
        if (verbose)
            platform::trace("RELATIVE: type=" + std::to_string(indexType) + "==" + indexName +
                            " sel=" + std::to_string(select) + "==" + selText +
                            " idx=" + std::to_string(index) + " offset=" + std::to_string(offset));
    }
    if (verbose)
        platform::trace("  emit argcode=" + reg->toString() + "[" + std::to_string(index) + "][" +
                        std::to_string(maskOrSwizzle) + "]");

    // A destination takes 4 bytes: the index (2 bytes), the mask and the register code.
    if (isDest) {
        put16(_agalcode, index);
        put8(_agalcode, maskOrSwizzle);
        put8(_agalcode, reg->emitCode());
        budget -= 32;
    } else if (isSampler) {
        if (verbose) platform::trace("  emit sampler");
        // The sampler word starts at 5. Each known option replaces its 4-bit field, except options
        // in the special field, which are OR-ed together; any unrecognised word is read as the
        // bias.
        uint32_t word = 5;
        double bias = 0.0;
        for (const std::string& word_ : opts) {
            if (verbose) platform::trace("    opt: " + word_);
            auto found = sSampleMap.find(word_);
            if (found != sSampleMap.end()) {
                const Sampler& s = *found->second;
                if (s.flag() != SAMPLER_SPECIAL_SHIFT) word &= ~(0xfu << s.flag());
                word |= s.mask() << s.flag();
            } else {
                bias = readNumber(word_);
                if (verbose) {
                    std::ostringstream text;
                    text << "    bias: " << bias;
                    platform::trace(text.str());
                }
            }
        }
        // The bias is stored in eighths, truncated and wrapped to a byte: 0.5 gives 4, and -1
        // gives -8, written as 0xf8. A non-numeric word yields NaN and a bias byte of 0.
        const double scaled = bias * 8.0;
        int32_t biasByte = 0;
        if (std::isfinite(scaled))
            biasByte = static_cast<int32_t>(std::fmod(std::trunc(scaled), 256.0));
        put16(_agalcode, index);
        put8(_agalcode, static_cast<uint32_t>(biasByte));
        put8(_agalcode, 0);
        put32(_agalcode, word);
        budget -= 64;
        if (verbose) platform::trace("    bits: " + std::to_string(word - 5));
    } else {
        if (j == 0) {
            put32(_agalcode, 0);
            budget -= 32;
        }
        put16(_agalcode, index);
        put8(_agalcode, offset);
        put8(_agalcode, maskOrSwizzle);
        put8(_agalcode, reg->emitCode());
        put8(_agalcode, indexType);
        // The top bit marks indexed addressing, with the lane in the low bits.
        put16(_agalcode, relative ? (select | 0x8000u) : 0u);
        budget -= 64;
    }
    return true;
}

// Both stages are assembled with the same version and with limits enforced, the vertex stage
// first.
std::shared_ptr<platform::gpu::Program3D> ShaderAssembler::assemble2(
    platform::gpu::Context3D& ctx3d, uint32_t version, const std::string& vertexsrc,
    const std::string& fragmentsrc) {
    Bytes vertex = assemble(VERTEX, vertexsrc, version, false);
    Bytes fragment = assemble(FRAGMENT, fragmentsrc, version, false);
    auto program = ctx3d.createProgram();
    program->upload(vertex, fragment);
    return program;
}

}  // namespace engine::utils
