/*
 * Checks that platform::Function calls a wrapped C++ callable with loosely typed arguments.
 * Identity and hashing follow copies, and length() gives the declared parameter count. Calls drop
 * surplus arguments or pad missing ones, arguments convert to each parameter's type, and failed
 * conversions throw TypeError.
 */
#include "platform/Function.h"

#include <memory>

#include <gtest/gtest.h>

using platform::Function;

namespace {

// value tells a Derived (2) from a plain Base (1) once a wrapped function has read it through a
// converted pointer.
struct Base : platform::Object {
    int value = 1;
};
struct Derived : Base {
    Derived() { value = 2; }
};

}  // namespace

TEST(Function, IdentityFollowsCopiesNotBodies) {
    auto body = [](int) {};
    Function a(body);
    Function b = a;
    Function c(body);
    EXPECT_EQ(a, b);
    // c wraps the same lambda as a but is a separate wrapper, so it compares unequal.
    EXPECT_FALSE(a == c);
    EXPECT_EQ(std::hash<Function>()(a), std::hash<Function>()(b));
    EXPECT_FALSE(Function());
    EXPECT_TRUE(Function() == nullptr);
}

TEST(Function, ReportsDeclaredLengthAndPadsOrDropsArguments) {
    std::vector<std::string> seen;
    Function two([&](const std::string& a, const std::string& b) { seen = {a, b}; });
    EXPECT_EQ(two.length(), 2);

    two("x", "y", "z");
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
    two("only");
    EXPECT_EQ(seen, (std::vector<std::string>{"only", ""}));  // absent reads as empty

    int calls = 0;
    Function none([&] { ++calls; });
    EXPECT_EQ(none.length(), 0);
    // With no declared parameters, all three arguments are dropped, yet the body still runs once.
    none(1, 2, 3);
    EXPECT_EQ(calls, 1);
}

TEST(Function, ConvertsNumbersAndObjectPointers) {
    Function sum([](double a, int32_t b) { return a + b; });
    EXPECT_DOUBLE_EQ(platform::fromAny<double>(sum(1, 2.5)), 3.0);  // 2.5 truncates to 2

    Derived derived;
    Function readDerived([](Derived* d) { return d ? d->value : -1; });
    Base* asBase = &derived;
    // A Base* that really points at a Derived converts to Derived* and reads 2; a null pointer
    // passes through as null, giving -1.
    EXPECT_EQ(platform::fromAny<int>(readDerived(asBase)), 2);
    EXPECT_EQ(platform::fromAny<int>(readDerived(nullptr)), -1);

    auto shared = std::make_shared<Derived>();
    Function readShared([](std::shared_ptr<Derived> d) { return d->value; });
    EXPECT_EQ(platform::fromAny<int>(readShared(std::shared_ptr<Base>(shared))), 2);
}

TEST(Function, WrongTypesAndAbsentCallsThrowTypeError) {
    Function wantsObject([](Derived*) {});
    Base base;
    EXPECT_THROW(wantsObject(&base), platform::TypeError);  // a Base is not a Derived
    EXPECT_THROW(Function()(), platform::TypeError);
    Function wantsNumber([](double) {});
    EXPECT_THROW(wantsNumber(std::string("text")), platform::TypeError);
}

TEST(Function, VariadicReceivesEveryArgument) {
    std::size_t count = 0;
    // variadic declares length 1 but hands every argument to the body, so all three arrive.
    auto f = Function::variadic(1, [&](Function::Args args) {
        count = args.size();
        return std::any();
    });
    EXPECT_EQ(f.length(), 1);
    f(1, 2, 3);
    EXPECT_EQ(count, 3u);
}

TEST(Object, QualifiedClassNameUsesDottedPackages) {
    Derived derived;
    EXPECT_EQ(platform::getQualifiedClassName(derived), "(anonymous namespace)::Derived");
}
