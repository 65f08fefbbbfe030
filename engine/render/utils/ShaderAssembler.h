/*
 * Declares an assembler that turns shader text in the AGAL language into bytecode, for one program
 * kind, a version number and a limit setting at a time. Mnemonics, register kinds and sampler
 * option words are described by three small value classes and kept in static maps shared by every
 * instance, so one assembler's call to initregmap changes the register ranges every other
 * assembler sees. The flag constants are distinct bits that are OR-ed into the flags of those
 * value classes, and the six sampler shifts place four-bit fields within a 32-bit word. assemble2
 * builds on assemble for a vertex and a fragment program and hands the results to a GPU context.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform::gpu {
class Context3D;
class Program3D;
}  // namespace platform::gpu

namespace engine::utils {

// Translates shader programs written as AGAL assembly text into AGAL
// bytecode. Faults in the text are not thrown: assembly stops at the first
// one, answers empty bytecode and keeps the message in error().
class ShaderAssembler : public platform::Object {
public:
    // A mnemonic of the language.
    class OpCode {
    public:
        // Immutable once built; every field is fixed by this constructor.
        OpCode(std::string name, uint32_t numRegister, uint32_t emitCode, uint32_t flags)
            : _emitCode(emitCode),
              _flags(flags),
              _name(std::move(name)),
              _numRegister(numRegister) {}
        uint32_t emitCode() const { return _emitCode; }
        // A bitwise OR of the OP_ constants below.
        uint32_t flags() const { return _flags; }
        const std::string& name() const { return _name; }
        uint32_t numRegister() const { return _numRegister; }
        std::string toString() const;

    private:
        uint32_t _emitCode;
        uint32_t _flags;
        std::string _name;
        uint32_t _numRegister;
    };

    // A register kind, with the highest index valid under the assembly in progress.
    class Register {
    public:
        Register(std::string name, std::string longName, uint32_t emitCode, int32_t range,
                 uint32_t flags)
            : _emitCode(emitCode),
              _name(std::move(name)),
              _longName(std::move(longName)),
              _flags(flags),
              _range(range) {}
        uint32_t emitCode() const { return _emitCode; }
        const std::string& longName() const { return _longName; }
        const std::string& name() const { return _name; }
        // A bitwise OR of the REG_ constants below.
        uint32_t flags() const { return _flags; }
        // Signed, unlike the other numeric fields.
        int32_t range() const { return _range; }
        std::string toString() const;

    private:
        uint32_t _emitCode;
        std::string _name;
        std::string _longName;
        uint32_t _flags;
        int32_t _range;
    };

    // A sampler option word: the value it puts into one four-bit field.
    class Sampler {
    public:
        Sampler(std::string name, uint32_t flag, uint32_t mask)
            : _flag(flag), _mask(mask), _name(std::move(name)) {}
        uint32_t flag() const { return _flag; }
        uint32_t mask() const { return _mask; }
        const std::string& name() const { return _name; }
        std::string toString() const;

    private:
        uint32_t _flag;
        uint32_t _mask;
        std::string _name;
    };

    using Bytes = std::vector<uint8_t>;

    // Explicit, so a bool never converts into an assembler.
    explicit ShaderAssembler(bool debugging = false);

    const std::string& error() const { return _error; }
    // The bytecode of the latest assembly (empty before the first).
    const Bytes& agalcode() const { return _agalcode; }
    bool verbose = false;

    // version and ignorelimits are the same two values initregmap takes.
    Bytes assemble(const std::string& mode, const std::string& source, uint32_t version = 1,
                   bool ignorelimits = false);
    // Assembles both programs and uploads them into a new program of the context.
    std::shared_ptr<platform::gpu::Program3D> assemble2(platform::gpu::Context3D& ctx3d,
                                                        uint32_t version,
                                                        const std::string& vertexsrc,
                                                        const std::string& fragmentsrc);

    // The language's tables, shared by every assembler of the process.
    static const std::map<std::string, std::shared_ptr<OpCode>>& OPMAP() { return sOpMap; }
    // Returns a reference to the shared table itself, so a caller holding it sees each later
    // initregmap rebuild.
    static const std::map<std::string, std::shared_ptr<Register>>& REGMAP() { return sRegMap; }
    static const std::map<std::string, std::shared_ptr<Sampler>>& SAMPLEMAP() { return sSampleMap; }
    // Rebuilds the register table for a version and limit setting.
    void initregmap(uint32_t version, bool ignorelimits);

    // Distinct single bits (1, 2, 32, 64), so a register kind can carry several at once.
    static constexpr uint32_t REG_WRITE = 1, REG_READ = 2, REG_FRAG = 32, REG_VERT = 64;
    // Each a distinct power of two from 1 to 1024; 2 and 4 are not used here.
    static constexpr uint32_t OP_SCALAR = 1, OP_SPECIAL_TEX = 8, OP_SPECIAL_MATRIX = 16,
                              OP_FRAG_ONLY = 32, OP_VERT_ONLY = 64, OP_NO_DEST = 128,
                              OP_VERSION2 = 256, OP_INCNEST = 512, OP_DECNEST = 1024;
    // The shifts step by 4 from 8 to 28, giving six four-bit fields that together fill bits 8 to
    // 31 of a word.
    static constexpr uint32_t SAMPLER_TYPE_SHIFT = 8, SAMPLER_DIM_SHIFT = 12,
                              SAMPLER_SPECIAL_SHIFT = 16, SAMPLER_REPEAT_SHIFT = 20,
                              SAMPLER_MIPMAP_SHIFT = 24, SAMPLER_FILTER_SHIFT = 28;
    static constexpr uint32_t MAX_NESTING = 4, MAX_OPCODES = 2048;
    static constexpr const char* FRAGMENT = "fragment";
    static constexpr const char* VERTEX = "vertex";

    // Mnemonics, registers and option words by their upper-case names.
    static constexpr const char *MOV = "mov", *ADD = "add", *SUB = "sub", *MUL = "mul",
                                *DIV = "div", *RCP = "rcp", *MIN = "min", *MAX = "max",
                                *FRC = "frc", *SQT = "sqt", *RSQ = "rsq", *POW = "pow",
                                *LOG = "log", *EXP = "exp", *NRM = "nrm", *SIN = "sin",
                                *COS = "cos", *CRS = "crs", *DP3 = "dp3", *DP4 = "dp4",
                                *ABS = "abs", *NEG = "neg", *SAT = "sat", *M33 = "m33",
                                *M44 = "m44", *M34 = "m34", *DDX = "ddx", *DDY = "ddy",
                                *IFE = "ife", *INE = "ine", *IFG = "ifg", *IFL = "ifl",
                                *ELS = "els", *EIF = "eif", *TED = "ted", *KIL = "kil",
                                *TEX = "tex", *SGE = "sge", *SLT = "slt", *SGN = "sgn",
                                *SEQ = "seq", *SNE = "sne";
    static constexpr const char *VA = "va", *VC = "vc", *VT = "vt", *VO = "vo", *VI = "vi",
                                *FC = "fc", *FT = "ft", *FS = "fs", *FO = "fo", *FD = "fd";
    static constexpr const char *D2 = "2d", *D3 = "3d", *CUBE = "cube", *MIPNEAREST = "mipnearest",
                                *MIPLINEAR = "miplinear", *MIPNONE = "mipnone", *NOMIP = "nomip",
                                *NEAREST = "nearest", *LINEAR = "linear",
                                *ANISOTROPIC2X = "anisotropic2x", *ANISOTROPIC4X = "anisotropic4x",
                                *ANISOTROPIC8X = "anisotropic8x",
                                *ANISOTROPIC16X = "anisotropic16x", *CENTROID = "centroid",
                                *SINGLE = "single", *IGNORESAMPLER = "ignoresampler",
                                *REPEAT = "repeat", *WRAP = "wrap", *CLAMP = "clamp",
                                *REPEAT_U_CLAMP_V = "repeat_u_clamp_v",
                                *CLAMP_U_REPEAT_V = "clamp_u_repeat_v", *RGBA = "rgba",
                                *DXT1 = "dxt1", *DXT5 = "dxt5", *VIDEO = "video";

private:
    static void init();
    // Translates one line; answers false when it set _error.
    bool assembleLine(std::size_t i, const std::vector<std::string>& lines, bool isFrag,
                      uint32_t version, int& opCount, std::vector<std::string>& opts);
    // budget is passed by reference, so each operand's use of it is seen by the next operand.
    bool assembleOperand(std::size_t j, std::string t, const OpCode& op, bool isFrag,
                         const std::vector<std::string>& opts, int& budget);

    // The static members below are shared by every instance of the process.
    static bool initialized;
    static std::map<std::string, std::shared_ptr<OpCode>> sOpMap;
    static std::map<std::string, std::shared_ptr<Register>> sRegMap;
    static std::map<std::string, std::shared_ptr<Sampler>> sSampleMap;

    Bytes _agalcode;
    std::string _error;
    bool debugEnabled;
};

}  // namespace engine::utils
