/*
 * Checks the shader assembler from outside: its opcode, sampler and register tables, the bytes it
 * emits for whole programs and for chosen fields, the error text it reports with the failing line,
 * its operand and opcode limits, and its debug dump. Each test reuses one assembler object across
 * several assemble calls, so the cases also show that a successful call leaves error() empty after
 * an earlier failure. Expected bytes are compared as spaced lowercase hex built by the local
 * helpers. Error text is compared both with error() and with the last line the trace capture
 * caught.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "engine/render/utils/ShaderAssembler.h"
#include "platform/Trace.h"

using engine::utils::ShaderAssembler;

namespace {

// Formats bytes in [from, from + count) as two-digit lowercase hex joined by single spaces. The
// loop also stops at the vector's end, so the default SIZE_MAX count means "to the end" and a from
// past the end gives an empty string. i - from cannot underflow because i starts at from.
std::string hex(const std::vector<uint8_t>& bytes, std::size_t from = 0,
                std::size_t count = SIZE_MAX) {
    std::string out;
    // Four chars hold two hex digits plus the terminator, and "%02x" of a uint8_t never needs more
    // than two digits.
    char buf[4];
    for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        // The separator goes before every byte except the first, so the result has no leading or
        // trailing space and matches the literals below.
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// Builds n "00" tokens in the same spaced format as hex. For example, zeros(3) is "00 00 00" and n
// <= 0 gives "". The literals use it to spell long runs of zero bytes.
std::string zeros(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += i ? " 00" : "00";
    return out;
}

}  // namespace

// The opcode and sampler tables are static and keyed case-sensitively, so "MOV" is absent even
// though "mov" assembles.
TEST(ShaderAssemblerTables, HoldTheLanguage) {
    ShaderAssembler assembler;
    EXPECT_EQ(ShaderAssembler::OPMAP().size(), 41u);
    EXPECT_FALSE(ShaderAssembler::OPMAP().contains("ted"));
    EXPECT_FALSE(ShaderAssembler::OPMAP().contains("MOV"));
    EXPECT_EQ(ShaderAssembler::SAMPLEMAP().size(), 25u);
    EXPECT_EQ(ShaderAssembler::OPMAP().at("tex")->toString(),
              "[OpCode name=\"tex\", numRegister=3, emitCode=40, flags=40]");
    EXPECT_EQ(ShaderAssembler::SAMPLEMAP().at("linear")->toString(),
              "[Sampler name=\"linear\", flag=\"28\", mask=1]");

    // initregmap(version, ignoreLimits) rebuilds the static register map with ranges that depend
    // on the version. The reference taken next keeps seeing each later rebuild.
    assembler.initregmap(1, false);
    const auto& regs = ShaderAssembler::REGMAP();
    EXPECT_EQ(regs.size(), 16u);
    // A register's range is its highest allowed index, and the fault cases report range + 1 as the
    // limit. For example, vc with range 127 assembles vc127 and rejects vc128 with "limit of 128".
    EXPECT_EQ(regs.at("vc")->range(), 127);
    EXPECT_EQ(regs.at("fc")->range(), 27);
    EXPECT_EQ(regs.at("fd")->range(), -1);
    // The "op" and "vo" keys share one register object, so looking up the alias reports the name
    // "vo".
    EXPECT_EQ(regs.at("op"), regs.at("vo"));
    EXPECT_EQ(regs.at("op")->name(), "vo");
    EXPECT_EQ(
        regs.at("vc")->toString(),
        "[Register name=\"vc\", longName=\"vertex constant\", emitCode=1, range=127, flags=66]");

    struct Row {
        uint32_t version;
        int va, vc, vt, vi, fc, fo, fd;
    };
    // Each row lists the expected ranges for one version, and version 0 is expected to match
    // version 3.
    for (const Row& row : {Row{2, 7, 249, 25, 9, 63, 3, 0}, Row{3, 15, 249, 25, 9, 199, 3, 0},
                           Row{0, 15, 249, 25, 9, 199, 3, 0}}) {
        assembler.initregmap(row.version, false);
        SCOPED_TRACE(row.version);
        EXPECT_EQ(regs.at("va")->range(), row.va);
        EXPECT_EQ(regs.at("vc")->range(), row.vc);
        EXPECT_EQ(regs.at("vt")->range(), row.vt);
        EXPECT_EQ(regs.at("vi")->range(), row.vi);
        EXPECT_EQ(regs.at("fc")->range(), row.fc);
        EXPECT_EQ(regs.at("fo")->range(), row.fo);
        EXPECT_EQ(regs.at("fd")->range(), row.fd);
    }
    // With ignoreLimits set, every register's range becomes 1024 even under version 1. As a result
    // vc1024 assembles and vc1025 is reported against a limit of 1025.
    assembler.initregmap(1, true);
    for (const auto& [name, reg] : regs) EXPECT_EQ(reg->range(), 1024) << name;
}

// Whole programs are a seven-byte header followed by 24 bytes per instruction. The vertex and
// fragment headers differ only in their last byte.
TEST(ShaderAssembler, EncodesTheEnginesPrograms) {
    ShaderAssembler assembler;
    auto vertex = assembler.assemble("vertex", "m44 op, va0, vc0\nmov v0, va1");
    EXPECT_EQ(assembler.error(), "");
    // Two instructions give 7 + 2 * 24 = 55 bytes. The same size is checked again after the
    // fragment assembly to show the returned vector is independent of later calls.
    EXPECT_EQ(hex(vertex),
              "a0 01 00 00 00 a1 00 "
              "18 00 00 00 00 00 0f 03 00 00 00 e4 00 00 00 00 00 00 00 e4 01 00 00 00 "
              "00 00 00 00 00 00 0f 04 01 00 00 e4 00 00 00 00 " +
                  zeros(8));

    // The sampler options in angle brackets belong to the tex instruction's third operand, and
    // their order and names come from the sampler table.
    auto fragment = assembler.assemble(
        "fragment", "tex ft1, v1, fs0 <2d, linear, mipnone, repeat>\nmul oc, ft1, v0");
    EXPECT_EQ(assembler.error(), "");
    EXPECT_EQ(hex(fragment),
              "a0 01 00 00 00 a1 01 "
              "28 00 00 00 01 00 0f 02 01 00 00 e4 04 00 00 00 00 00 00 00 05 00 10 10 "
              "03 00 00 00 00 00 0f 03 01 00 00 e4 02 00 00 00 00 00 00 e4 04 00 00 00");
    // The first result is untouched by the second assembly.
    EXPECT_EQ(vertex.size(), 55u);
}

// Each case assembles one source and compares only the byte window [from, from + count). After the
// seven-byte header, from 7 with count 24 is exactly the first instruction, and from 11 starts
// four bytes into it.
TEST(ShaderAssembler, EncodesFields) {
    struct Case {
        const char* mode;
        const char* source;
        std::size_t from, count;
        std::string bytes;
        // The version defaults to 1. The od case needs version 2 because fd's range is -1 under
        // version 1, which the fault cases show rejected with "limit of 0".
        uint32_t version = 1;
    };
    // The empty source still yields the seven-byte header, and count 100 is cut off at the
    // vector's end.
    const Case cases[] = {
        {"vertex", "mov vt0, vc[va0.x+5].xyz", 11, 12, "00 00 0f 02 00 00 05 a4 01 00 00 80"},
        {"fragment", "kil ft0.x", 7, 24,
         "27 00 00 00 " + zeros(4) + " 00 00 00 00 02 00 00 00 " + zeros(8)},
        {"fragment", "tex ft0, vi0, fs0 <2d, linear, -0.5>", 23, 8, "00 00 fc 00 05 00 00 10"},
        {"fragment", "tex ft0, vi0, fs0 <centroid, single, 2d, clamp, linear, repeat>", 27, 4,
         "05 00 13 10"},
        {"fragment", "mov ft0.xz, fc0.xy", 13, 2, "05 02"},
        {"fragment", "mov ft0.xz, fc0.xy", 15, 4, "00 00 00 54"},
        {"vertex", "mov vt0, vc0.w", 18, 1, "ff"},
        {"vertex", "mov vt0, vc0.xyz", 18, 1, "a4"},
        {"vertex", "", 0, 100, "a0 01 00 00 00 a1 00"},
        {"fragment", "mov od, ft0", 11, 4, "00 00 0f 06", 2},
        {"fragment", "ife ft0.x, fc0.x\nels\neif", 7, 72,
         "1c 00 00 00 " + zeros(4) +
             " 00 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 20 00 00 00 " + zeros(20) +
             " 21 00 00 00 " + zeros(20),
         2},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto bytes = assembler.assemble(c.mode, c.source, c.version);
        EXPECT_EQ(assembler.error(), "");
        EXPECT_EQ(hex(bytes, c.from, c.count), c.bytes);
    }
}

// Each case must fail. A failure returns no bytes, leaves agalcode() empty, and traces the same
// text that error() returns. The message ends with "\n  at line N" and the offending source line,
// with N counted from 0 for the first line.
TEST(ShaderAssembler, ReportsFaultsWithTheLine) {
    struct Case {
        const char* mode;
        std::string source;
        std::string error;
        uint32_t version = 1;
        // The ignoreLimits flag lets vc1025 pass the usual 128 limit, so its fault shows the
        // raised limit of 1025 instead.
        bool ignoreLimits = false;
    };
    // Only the mode fault is spelled with an uppercase "ERROR:". A relative operand such as
    // vc[va0.x] is reported with index 0, as "vc0".
    const Case cases[] = {
        {"vertex", "mov vt0",
         "error: wrong number of operands. found 1 but expected 2.\n  at line 0 mov vt0"},
        {"vertex", "mov vt0, vc128",
         "error: register operand 1 (128) index exceeds limit of 128.\n  at line 0 mov vt0, vc128"},
        {"vertex", "mov vt0, vc1025",
         "error: register operand 1 (1025) index exceeds limit of 1025.\n  at line 0 mov vt0, "
         "vc1025",
         1, true},
        {"fragment", "ddx ft0, vi0", "error: opcode requires version 2.\n  at line 0 ddx ft0, vi0"},
        {"vertex", "tex vt0, va0, fs0",
         "error: opcode is only allowed in fragment programs.\n  at line 0 tex vt0, va0, fs0"},
        {"vertex", "mov VT0, va0",
         "error: could not find register name for operand 0 (VT0).\n  at line 0 mov VT0, va0"},
        {"fragment", "mov ft0, va0",
         "error: register operand 1 (va0) only allowed in vertex programs.\n  at line 0 mov ft0, "
         "va0"},
        {"vertex", "mov vt0, fc0",
         "error: register operand 1 (fc0) only allowed in fragment programs.\n  at line 0 mov vt0, "
         "fc0"},
        {"fragment", "mov ft0, vc[va0.x]",
         "error: register operand 1 (vc0) only allowed in vertex programs.\n  at line 0 mov ft0, "
         "vc[va0.x]"},
        {"vertex", "mov vc[va0.x].x, vt0",
         "error: relative can not be destination\n  at line 0 mov vc[va0.x].x, vt0"},
        {"vertex", "mov vt0, vc[va0]",
         "error: bad index register select\n  at line 0 mov vt0, vc[va0]"},
        {"vertex", "mov vt0, vc[va0.x+300]",
         "error: index offset 300 out of bounds. [0..255]\n  at line 0 mov vt0, vc[va0.x+300]"},
        {"fragment", "mov od, ft0",
         "error: register operand 0 (d) index exceeds limit of 0.\n  at line 0 mov od, ft0"},
        {"pixel", "mov op, va0",
         "ERROR: mode needs to be \"fragment\" or \"vertex\" but is \"pixel\".\n  at line 0 mov "
         "op, va0"},
        {"vertex", "mov op, va0\r\n\r\nmov v0, va1\r\nmov vt0",
         "error: wrong number of operands. found 1 but expected 2.\n  at line 2 mov vt0"},
        {"vertex", "\n  \nmov vt0",
         "error: wrong number of operands. found 1 but expected 2.\n  at line 2 mov vt0"},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // A fresh capture per case means lines().back() can only come from this case's assembly.
        platform::TraceCapture capture;
        auto bytes = assembler.assemble(c.mode, c.source, c.version, c.ignoreLimits);
        EXPECT_TRUE(bytes.empty());
        EXPECT_TRUE(assembler.agalcode().empty());
        EXPECT_EQ(assembler.error(), c.error);
        // ASSERT stops here when nothing was traced, because back() on an empty list must not be
        // reached.
        ASSERT_FALSE(capture.lines().empty());
        EXPECT_EQ(capture.lines().back(), c.error);
    }
}

// Both vc127 at the normal limit and vc1024 with limits ignored give one instruction, 7 + 24 = 31
// bytes.
TEST(ShaderAssembler, LimitsAndSkippedLines) {
    ShaderAssembler assembler;
    EXPECT_EQ(assembler.assemble("vertex", "mov vt0, vc127").size(), 31u);
    EXPECT_EQ(assembler.assemble("vertex", "mov vt0, vc1024", 1, true).size(), 31u);

    std::string many;
    for (int i = 0; i < 2048; ++i) many += "mov vt0, va0\n";
    EXPECT_EQ(assembler.assemble("vertex", many).size(), 7u + 2048u * 24u);
    assembler.assemble("vertex", many + "mov vt0, va0");
    EXPECT_EQ(assembler.error(),
              "error: too many opcodes. maximum is 2048.\n  at line 2048 mov vt0, va0");

    platform::TraceCapture capture;
    // An unknown opcode line is skipped with a warning rather than an error, so only the mov is
    // encoded (31 bytes). The uppercase "MOV" is skipped the same way, leaving only the seven-byte
    // header and no error.
    auto bytes = assembler.assemble("vertex", "foo bar\nmov op, va0");
    EXPECT_EQ(assembler.error(), "");
    EXPECT_EQ(bytes.size(), 31u);
    EXPECT_TRUE(capture.contains("warning: bad line 0: foo bar"));
    EXPECT_EQ(assembler.assemble("vertex", "MOV vt0, va0").size(), 7u);
    EXPECT_EQ(assembler.error(), "");
}

// The constructor's true flag makes assemble trace the bytecode in hex, four bytes to a word and
// four words to a line, with word boundaries ignoring instruction boundaries. The 31 bytes make
// seven full words plus a three-byte tail, "000000".
TEST(ShaderAssembler, DebugDumpsTheBytecode) {
    ShaderAssembler assembler(true);
    platform::TraceCapture capture;
    assembler.assemble("vertex", "mov op, va0");
    EXPECT_EQ(capture.lines().back(),
              "generated bytecode:\n a0010000 00a10000 00000000 000f0300\n 0000e400 00000000 "
              "00000000 000000");
}
