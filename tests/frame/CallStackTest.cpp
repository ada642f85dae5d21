/*
 * Checks the call-stack helper in two ways. A table of demangled signatures is split into scope
 * and procedure. A live capture taken inside a probe must list that probe first, with its unit and
 * a positive line. The name checks are skipped when the build has no source lines.
 */
#include "QtPrinters.h"
#include "SWCallStackUnit.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

// In the expected splits, the scope ends at the last separator outside brackets and parentheses.
// Argument lists and a leading return type are dropped, and a bare or empty name has no scope.
TEST(CallStack, SplitsScopeAndName) {
  struct Case {
    const char *Function, *Class, *Procedure;
  };
  const Case Cases[] = {
      {"main", "", "main"},
      {"TThrededTagUpdateManager::ApplyCachedTags(QString const&, bool)", "TThrededTagUpdateManager",
       "ApplyCachedTags"},
      {"A::B<std::pair<int, int> >::f(int) const", "A::B<std::pair<int, int> >", "f"},
      {"(anonymous namespace)::NotAvailable(char const*, QString const&)", "(anonymous namespace)", "NotAvailable"},
      {"std::function<void ()>::operator()() const", "std::function<void ()>", "operator()"},
      {"T::Run()::{lambda(int)#1}::operator()(int) const", "T::Run()::{lambda(int)#1}", "operator()"},
      {"void testing::internal::Handle<testing::Test, void>(testing::Test*, char const*)", "testing::internal",
       "Handle<testing::Test, void>"},
      {"", "", ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Function);
    QString Class, Procedure;
    TSWCallStack::SplitFunction(S(C.Function), Class, Procedure);
    EXPECT_EQ(Class, S(C.Class));
    EXPECT_EQ(Procedure, S(C.Procedure));
  }
}

struct TProbe {
  // noinline keeps Here as a frame of its own, so the first captured entry can be checked by name.
  __attribute__((noinline)) static std::vector<TSWCallStackEntry> Here() {
    auto R = TSWCallStack::Capture();
    asm volatile(""); // keeps the call from becoming a tail call
    return R;
  }
};

TEST(CallStack, CaptureNamesTheCallerWithItsLine) {
  const std::vector<TSWCallStackEntry> Stack = TProbe::Here();
  ASSERT_FALSE(Stack.empty());
  EXPECT_LE(Stack.size(), size_t(TSWCallStack::MaxFrames));
  const QString Text = TSWCallStack::Text(Stack);
  EXPECT_TRUE(Text.startsWith(S("#0 "))) << Text.toStdString();
  if (!TSWCallStack::HasSourceLines())
    GTEST_SKIP() << "this build has no source lines in its call stacks";
  // The first frame is the function that asked, not the capture itself.
  EXPECT_EQ(Stack[0].ClassName, S("(anonymous namespace)::TProbe")) << Text.toStdString();
  EXPECT_EQ(Stack[0].Procedure, S("Here"));
  EXPECT_EQ(Stack[0].UnitName, S("CallStackTest.cpp"));
  EXPECT_GT(Stack[0].Line, 0);
  // The test body's frame also appears, so the capture goes on past its direct caller.
  EXPECT_TRUE(Text.contains(S("CallStack_CaptureNamesTheCallerWithItsLine_Test::TestBody()"))) << Text.toStdString();
}

} // namespace
