/*
 * Translates a pair of AGAL bytecode programs into GLSL 3.30 source. translateAgal runs one
 * Translator per stage. run() checks the 7-byte header, then decodes each 24-byte instruction, and
 * emit() appends GLSL for it to a body buffer, validating every register as it names it. Naming
 * registers also records which attributes, outputs and depth the program touches, so header() and
 * source() give correct declarations only after run(). The two stages share a map from sampler
 * unit to dimension, which fills the sampler declarations and the result's sampler list from the
 * fragment program's tex instructions.
 */
#include "platform/gpu/AgalTranslator.h"

#include <map>
#include <set>
#include <sstream>

#include "platform/Errors.h"

namespace platform::gpu {

namespace {

// Little-endian cursor over the bytecode. It does no bounds checks of its own: run() checks the
// size before any read, so every read stays inside the buffer.
struct Reader {
    const std::vector<uint8_t>& bytes;
    std::size_t pos = 0;
    // Reads one byte and advances by one.
    uint32_t u8() { return bytes[pos++]; }
    uint32_t u16() {
        // Low byte first, so the bytes 0x34 0x12 read as 0x1234.
        uint32_t v = bytes[pos] | (bytes[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        // Two 16-bit halves, low half first, which gives a little-endian 32-bit value.
        uint32_t v = u16();
        return v | (u16() << 16);
    }
};

// One 8-byte source operand, with fields in the order they sit in the bytecode. The braced
// initialisers in run() read them in that order.
struct Source {
    // relative bit 15 turns on indexed addressing, and its low two bits pick the component of the
    // index register.
    uint32_t index, offset, swizzle, type, indexType, relative;
};
// The 4-byte destination field: a 16-bit register index, then a one-byte write mask and a one-byte
// register type.
struct Dest {
    // mask bit k enables component k of xyzw, so 5 means ".xz" and 15 means all four.
    uint32_t index, mask, type;
};
// The third 8-byte field as tex reads it: unit, a signed bias, one skipped byte, and a 32-bit word
// of sampler options.
struct SamplerField {
    uint32_t index;
    // Signed byte that emit() divides by 8, so a bias of 4 becomes 0.5 in the texture() call.
    int bias;
    uint32_t word;
};

// Register type codes as they appear in the type bytes of the operand fields.
enum RegType : uint32_t {
    ATTRIBUTE = 0,
    CONSTANT = 1,
    TEMPORARY = 2,
    OUTPUT = 3,
    VARYING = 4,
    SAMPLER = 5,
    DEPTH = 6
};

// The number of temporaries and varyings declared in every generated shader. The number of
// attribute slots a vertex program may read.
constexpr int kTemporaries = 26;
constexpr int kVaryings = 10;
constexpr int kAttributes = 8;

// One stage's translation state. Call run() first, then source(), because source() and header()
// read the sets and flags that run() fills.
class Translator {
public:
    Translator(const std::vector<uint8_t>& code, bool fragment, const char* what)
        : mCode(code), mFragment(fragment), mWhat(what) {}

    // Every error carries the stage name, for example "Invalid vertex program: missing AGAL
    // header".
    [[noreturn]] void fail(const std::string& message) const {
        throw ArgumentError(std::string("Invalid ") + mWhat + " program: " + message);
    }

    // Layout: byte 0 marker, bytes 1-4 version, byte 5 marker, byte 6 stage (0 vertex, 1
    // fragment), then 24-byte instructions.
    void run(GlslProgram& out, std::map<int, uint32_t>& samplerDims) {
        if (mCode.empty()) fail("the bytecode is empty");
        // Checks the marker bytes at offsets 0 and 5. The size check also guarantees that the
        // header reads below stay in bounds.
        if (mCode.size() < 7 || mCode[0] != 0xa0 || mCode[5] != 0xa1) fail("missing AGAL header");
        Reader r{mCode};
        // Skips the first marker byte, then reads the 32-bit version.
        r.u8();
        mVersion = r.u32();
        if (mVersion < 1 || mVersion > 2)
            fail("unsupported AGAL version " + std::to_string(mVersion));
        // Skips the second marker byte. The next byte must match this translator's stage.
        r.u8();
        if (r.u8() != (mFragment ? 1u : 0u)) fail("the program type does not match");
        // Only whole instructions are accepted. A 31-byte program (7 + 24) holds one instruction
        // and a 30-byte one fails here.
        if ((mCode.size() - 7) % 24 != 0) fail("truncated instruction");
        // The size of the constant array depends on stage and version: fragment 28 or 64, vertex
        // 128 or 250. Index checks and the clamp for relative addressing use the same value.
        mConstants = mFragment ? (mVersion == 1 ? 28 : 64) : (mVersion == 1 ? 128 : 250);
        // Counts the open if blocks across instructions, so that emit() can reject else or
        // end-of-block with nothing open, and so the check after the loop can catch blocks left
        // open.
        int nesting = 0;
        int line = 0;
        while (r.pos < mCode.size()) {
            const std::size_t start = r.pos;
            const uint32_t opcode = r.u32();
            // Braced initialisers evaluate left to right, so the reads consume the 4-byte
            // destination and the 8-byte first source in bytecode order.
            Dest d{r.u16(), r.u8(), r.u8()};
            Source a{r.u16(), r.u8(), r.u8(), r.u8(), r.u8(), r.u16()};
            const std::size_t third = r.pos;
            Source b{r.u16(), r.u8(), r.u8(), r.u8(), r.u8(), r.u16()};
            // Rewinds so the same 8 bytes can be decoded again as a sampler field. Which reading
            // applies depends on the opcode.
            r.pos = third;
            // The comma expression reads and discards the byte that follows the bias, then reads
            // the 32-bit sampler word.
            SamplerField s{r.u16(), static_cast<int8_t>(r.u8()), (r.u8(), r.u32())};
            // Sets the cursor to the next instruction no matter how many bytes the decodes above
            // consumed.
            r.pos = start + 24;
            // Zero-based instruction number that where() adds to error messages.
            mInstruction = line++;
            emit(opcode, d, a, b, s, nesting, samplerDims, out);
        }
        // Checked only after the last instruction, because a block may close many instructions
        // later.
        if (nesting != 0) fail("unbalanced conditional blocks");
        // registerName sets mWritesOutput when a destination names the vertex output, so a vertex
        // program with no such write is rejected.
        if (!mFragment && !mWritesOutput) fail("the vertex program never writes its output");
    }

    std::string header() const {
        std::ostringstream h;
        h << "#version 330 core\n";
        // The constant array is sized to mConstants, and that same value is reported to the caller
        // through constants().
        h << "uniform vec4 " << (mFragment ? "fc" : "vc") << "[" << mConstants << "];\n";
        if (!mFragment) {
            h << "uniform float yFlip;\n";
            // Declares only the attribute slots that registerName saw being read, each at its own
            // location number.
            for (int i : mAttributes)
                h << "layout(location = " << i << ") in vec4 va" << i << ";\n";
            // Both stages declare all kVaryings varyings, so the vertex outputs and fragment
            // inputs always match by name.
            for (int i = 0; i < kVaryings; ++i) h << "out vec4 vi" << i << ";\n";
        } else {
            for (int i = 0; i < kVaryings; ++i) h << "in vec4 vi" << i << ";\n";
            // Fragment colour outputs are declared only for the indices the program used, each
            // bound to its own location.
            for (int i : mOutputs) h << "layout(location = " << i << ") out vec4 fo" << i << ";\n";
        }
        return h.str();
    }

    // samplerDims maps a unit to a dimension code, where 1 declares a samplerCube and any other
    // value declares a sampler2D.
    std::string source(const std::map<int, uint32_t>& samplerDims) const {
        std::ostringstream s;
        s << header();
        if (mFragment)
            for (auto [unit, dim] : samplerDims)
                s << "uniform " << (dim == 1 ? "samplerCube" : "sampler2D") << " fs" << unit
                  << ";\n";
        s << "void main() {\n";
        const char* t = mFragment ? "ft" : "vt";
        // Every temporary is declared and zeroed up front, so a read before any write gives 0
        // rather than an undefined value.
        for (int i = 0; i < kTemporaries; ++i) s << "  vec4 " << t << i << " = vec4(0.0);\n";
        if (!mFragment) {
            // The vertex output is a local variable, written through with write masks and copied
            // into gl_Position at the end.
            s << "  vec4 vo0 = vec4(0.0);\n";
            for (int i = 0; i < kVaryings; ++i) s << "  vi" << i << " = vec4(0.0);\n";
        } else {
            for (int i : mOutputs) s << "  fo" << i << " = vec4(0.0);\n";
            // fd starts at the fixed-function depth, so a partial write leaves the other
            // components unchanged.
            if (mWritesDepth) s << "  vec4 fd = vec4(gl_FragCoord.z);\n";
        }
        s << mBody.str();
        if (!mFragment)
            s << "  gl_Position = vec4(vo0.x, vo0.y * yFlip, vo0.z * 2.0 - vo0.w, vo0.w);\n";
        else if (mWritesDepth)
            s << "  gl_FragDepth = fd.x;\n";
        s << "}\n";
        return s.str();
    }

    int constants() const { return mConstants; }

private:
    // Suffix naming the current instruction, for example " (instruction 3)".
    std::string where() const { return " (instruction " + std::to_string(mInstruction) + ")"; }

    // Turns a type and index into a GLSL name and checks the range for the stage. It also records
    // use: read attributes, fragment outputs, the vertex output write and the depth write. reading
    // is false only when called from dest().
    std::string registerName(uint32_t type, uint32_t index, bool reading) {
        switch (type) {
            case ATTRIBUTE:
                if (mFragment)
                    fail("vertex attributes are not readable in fragment programs" + where());
                if (index >= kAttributes) fail("attribute index out of range" + where());
                mAttributes.insert(static_cast<int>(index));
                return "va" + std::to_string(index);
            case CONSTANT:
                if (index >= static_cast<uint32_t>(mConstants))
                    fail("constant index out of range" + where());
                return std::string(mFragment ? "fc[" : "vc[") + std::to_string(index) + "]";
            case TEMPORARY:
                if (index >= kTemporaries) fail("temporary index out of range" + where());
                return (mFragment ? "ft" : "vt") + std::to_string(index);
            case OUTPUT:
                if (mFragment) {
                    // Fragment programs may write four colour outputs, fo0 to fo3.
                    if (index > 3) fail("output index out of range" + where());
                    mOutputs.insert(static_cast<int>(index));
                    return "fo" + std::to_string(index);
                }
                if (index != 0) fail("output index out of range" + where());
                if (reading) fail("the vertex output cannot be read" + where());
                mWritesOutput = true;
                return "vo0";
            case VARYING:
                if (index >= kVaryings) fail("varying index out of range" + where());
                return "vi" + std::to_string(index);
            case DEPTH:
                if (!mFragment || index != 0) fail("invalid depth output" + where());
                mWritesDepth = true;
                return "fd";
            default:
                fail("invalid register type " + std::to_string(type) + where());
        }
    }

    // Two bits per component, lowest first. 0xE4 gives ".xyzw" and 0 gives ".xxxx".
    static std::string swizzle(uint32_t bits) {
        static const char letters[] = "xyzw";
        std::string s = ".";
        for (int k = 0; k < 4; ++k) s += letters[(bits >> (k * 2)) & 3];
        return s;
    }

    // The register a source field names, `rowOffset` registers further on.
    std::string sourceRegister(const Source& src, uint32_t rowOffset = 0) {
        // Indexed form vc[int(reg.c) + offset], allowed only for vertex constants. Example: index
        // register vt1, component bits 2 and offset 4 give vc[clamp(int(vt1.z) + 4, 0, 127)] in a
        // version 1 program.
        if (src.relative & 0x8000) {
            if (mFragment) fail("relative addressing in a fragment program" + where());
            if (src.type != CONSTANT)
                fail("relative addressing of a register other than vc" + where());
            if (src.indexType != ATTRIBUTE && src.indexType != TEMPORARY &&
                src.indexType != CONSTANT)
                fail("invalid index register" + where());
            // The index register goes through registerName too, so its range is checked and an
            // attribute used as an index is recorded as read.
            const std::string indexReg = registerName(src.indexType, src.index, true);
            static const char letters[] = "xyzw";
            return "vc[clamp(int(" + indexReg + "." + letters[src.relative & 3] + ") + " +
                   std::to_string(src.offset + rowOffset) + ", 0, " +
                   std::to_string(mConstants - 1) + ")]";
        }
        if (src.type == SAMPLER || src.type == DEPTH) fail("register type not readable" + where());
        // rowOffset lets the matrix opcodes read consecutive registers: vc4 with rowOffset 2 names
        // vc[6], and that index is range-checked again.
        return registerName(src.type, src.index + rowOffset, true);
    }

    std::string read(const Source& src, uint32_t rowOffset = 0) {
        return sourceRegister(src, rowOffset) + swizzle(src.swizzle);
    }

    // Fills mask with the GLSL swizzle for the write mask, or leaves it empty when all four
    // components are written. It returns the register name.
    std::string dest(const Dest& d, std::string& mask) {
        // Only temporaries, outputs, depth and vertex-stage varyings are writable. A fragment
        // program sees its varyings as inputs only.
        if (d.type != TEMPORARY && d.type != OUTPUT && d.type != DEPTH &&
            !(d.type == VARYING && !mFragment))
            fail("register type not writable" + where());
        if (d.mask == 0 || d.mask > 15) fail("invalid write mask" + where());
        mask.clear();
        if (d.mask != 15) {
            mask = ".";
            static const char letters[] = "xyzw";
            for (int k = 0; k < 4; ++k)
                if (d.mask & (1u << k)) mask += letters[k];
        }
        return registerName(d.type, d.index, false);
    }

    void emit(uint32_t opcode, const Dest& d, const Source& a, const Source& b,
              const SamplerField& s, int& nesting, std::map<int, uint32_t>& samplerDims,
              GlslProgram& out) {
        // Writes "target.mask = (expr).mask;". Example: ft0 with mask 3 gives "ft0.xy =
        // (expr).xy;", so the right-hand side is narrowed to the written components.
        auto assign = [&](const std::string& expr) {
            std::string mask;
            const std::string target = dest(d, mask);
            mBody << "  " << target << mask << " = (" << expr << ")" << mask << ";\n";
        };
        auto unary = [&](const char* f) { assign(std::string(f) + "(" + read(a) + ")"); };
        auto binary = [&](const char* op) { assign(read(a) + " " + op + " " + read(b)); };
        auto call2 = [&](const char* f) {
            assign(std::string(f) + "(" + read(a) + ", " + read(b) + ")");
        };
        // The GLSL comparisons return boolean vectors, and wrapping them in vec4() turns true into
        // 1.0 and false into 0.0 per component.
        auto compare = [&](const char* f) {
            assign("vec4(" + std::string(f) + "(" + read(a) + ", " + read(b) + "))");
        };
        // Rejects the opcode unless the program header declared version 2.
        auto version2 = [&] {
            if (mVersion < 2)
                fail("opcode " + std::to_string(opcode) + " needs AGAL version 2" + where());
        };
        auto fragmentOnly = [&] {
            if (!mFragment)
                fail("opcode " + std::to_string(opcode) + " is for fragment programs" + where());
        };
        switch (opcode) {
            case 0x00:
                assign(read(a));
                break;
            case 0x01:
                binary("+");
                break;
            case 0x02:
                binary("-");
                break;
            case 0x03:
                binary("*");
                break;
            case 0x04:
                binary("/");
                break;
            case 0x05:
                assign("1.0 / " + read(a));
                break;
            case 0x06:
                call2("min");
                break;
            case 0x07:
                call2("max");
                break;
            case 0x08:
                unary("fract");
                break;
            case 0x09:
                unary("sqrt");
                break;
            case 0x0a:
                unary("inversesqrt");
                break;
            case 0x0b:
                call2("pow");
                break;
            case 0x0c:
                unary("log2");
                break;
            case 0x0d:
                unary("exp2");
                break;
            case 0x0e:
                // Normalises only xyz and sets w to 0.
                assign("vec4(normalize(" + read(a) + ".xyz), 0.0)");
                break;
            case 0x0f:
                unary("sin");
                break;
            case 0x10:
                unary("cos");
                break;
            case 0x11:
                assign("vec4(cross(" + read(a) + ".xyz, " + read(b) + ".xyz), 0.0)");
                break;
            case 0x12:
                // The three-component dot product is repeated into all four components. The 0x13
                // case does the same with all four components.
                assign("vec4(dot(" + read(a) + ".xyz, " + read(b) + ".xyz))");
                break;
            case 0x13:
                assign("vec4(dot(" + read(a) + ", " + read(b) + "))");
                break;
            case 0x14:
                unary("abs");
                break;
            case 0x15:
                assign("-" + read(a));
                break;
            case 0x16:
                assign("clamp(" + read(a) + ", 0.0, 1.0)");
                break;
            case 0x17:
            case 0x18:
            case 0x19: {
                const std::string v = read(a);
                // 0x17 and 0x19 use three rows and 0x18 uses four. Only 0x17 limits each dot
                // product to xyz.
                const int rows = opcode == 0x18 ? 4 : 3;
                const bool three = opcode == 0x17;
                std::string expr = "vec4(";
                for (int k = 0; k < 4; ++k) {
                    if (k > 0) expr += ", ";
                    if (k >= rows) {
                        expr += "0.0";
                        continue;
                    }
                    // Row k is register b plus k. Example: 0x18 with b = vc4 gives dot(v, vc[4])
                    // through dot(v, vc[7]). The three-row forms end with a 0.0 component.
                    const std::string row = read(b, static_cast<uint32_t>(k));
                    expr += three ? "dot(" + v + ".xyz, " + row + ".xyz)"
                                  : "dot(" + v + ", " + row + ")";
                }
                assign(expr + ")");
                break;
            }
            case 0x1a:
                version2();
                fragmentOnly();
                unary("dFdx");
                break;
            case 0x1b:
                version2();
                fragmentOnly();
                unary("dFdy");
                break;
            case 0x1c:
            case 0x1d:
            case 0x1e:
            case 0x1f: {
                version2();
                static const char* ops[] = {"==", "!=", ">", "<"};
                // Opens a GLSL if block that compares the x components of both operands. The
                // operator is chosen by the opcode's distance from 0x1c.
                mBody << "  if (" << read(a) << ".x " << ops[opcode - 0x1c] << " " << read(b)
                      << ".x) {\n";
                ++nesting;
                break;
            }
            case 0x20:
                version2();
                if (nesting == 0) fail("else without if" + where());
                mBody << "  } else {\n";
                break;
            case 0x21:
                version2();
                if (nesting == 0) fail("end of block without if" + where());
                --nesting;
                mBody << "  }\n";
                break;
            case 0x27:
                fragmentOnly();
                // Discards the fragment when the x component of the operand is negative.
                mBody << "  if (" << read(a) << ".x < 0.0) discard;\n";
                break;
            case 0x28: {
                fragmentOnly();
                if (s.index >= 8) fail("sampler index out of range" + where());
                // Bits 12-15 of the sampler word hold the dimension: 0 gives a 2D sampler and 1 a
                // cube sampler. Any larger value is rejected.
                const uint32_t dim = (s.word >> 12) & 0xf;
                if (dim > 1) fail("3D textures are not supported" + where());
                // Bits 8-11 of the sampler word hold the format field, and format 3 is rejected.
                const uint32_t format = (s.word >> 8) & 0xf;
                if (format == 3) fail("video textures are not supported" + where());
                const int unit = static_cast<int>(s.index);
                auto known = samplerDims.find(unit);
                // One unit must have one sampler type across the whole program, because source()
                // declares each unit only once.
                if (known != samplerDims.end() && known->second != dim)
                    fail("sampler fs" + std::to_string(unit) + " is used with two dimensions" +
                         where());
                // Only the first tex on a unit records its dimension and appends {unit, word} to
                // the result's sampler list.
                if (known == samplerDims.end()) {
                    samplerDims[unit] = dim;
                    out.samplers.push_back({unit, s.word});
                }
                // A cube texture is looked up with xyz coordinates and a 2D texture with xy.
                std::string expr = "texture(fs" + std::to_string(unit) + ", " + read(a) +
                                   (dim == 1 ? ".xyz" : ".xy");
                if (s.bias != 0) {
                    std::ostringstream bias;
                    bias << ", " << (s.bias / 8.0);
                    expr += bias.str();
                }
                assign(expr + ")");
                break;
            }
            case 0x29:
                compare("greaterThanEqual");
                break;
            case 0x2a:
                compare("lessThan");
                break;
            case 0x2b:
                unary("sign");
                break;
            case 0x2c:
                compare("equal");
                break;
            case 0x2d:
                compare("notEqual");
                break;
            default:
                fail("unknown opcode " + std::to_string(opcode) + where());
        }
    }

    const std::vector<uint8_t>& mCode;
    bool mFragment;
    const char* mWhat;
    uint32_t mVersion = 1;
    int mConstants = 0;
    int mInstruction = 0;
    bool mWritesOutput = false;
    bool mWritesDepth = false;
    std::set<int> mAttributes;
    std::set<int> mOutputs;
    std::ostringstream mBody;
};

}  // namespace

// Translates the vertex program first, then the fragment program, passing the same samplerDims to
// both. An ArgumentError from either stops the translation, and no result is returned.
GlslProgram translateAgal(const std::vector<uint8_t>& vertexProgram,
                          const std::vector<uint8_t>& fragmentProgram) {
    GlslProgram out;
    std::map<int, uint32_t> samplerDims;
    Translator vertex(vertexProgram, false, "vertex");
    vertex.run(out, samplerDims);
    Translator fragment(fragmentProgram, true, "fragment");
    fragment.run(out, samplerDims);
    // The vertex source is built with an empty map, so no sampler uniforms are declared in it.
    out.vertexSource = vertex.source({});
    out.fragmentSource = fragment.source(samplerDims);
    out.vertexConstants = vertex.constants();
    out.fragmentConstants = fragment.constants();
    return out;
}

}  // namespace platform::gpu
