/*
 * Checks that generated ids are unique and have the version 4 layout, and that the owning pointer
 * destroys its object exactly once through moves, conversion, a custom deleter and release. A
 * counter raised by the destructor of Derived makes each destruction visible.
 */
#include <gtest/gtest.h>

#include <set>

#include "tesk/OwnerPtr.h"
#include "tesk/UniIdentity.h"

TEST(GuidUtils, FreshIdsAreDistinctAndWellFormed) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 1000; ++i) {
        std::wstring id = tesk::NewIdText();
        // Fatal, since the checks below index up to position 19.
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], L'-');
        EXPECT_EQ(id.find_first_not_of(L"0123456789abcdef-"), std::wstring::npos);
        EXPECT_EQ(id[14], L'4');                                            // random version
        EXPECT_NE(std::wstring(L"89ab").find(id[19]), std::wstring::npos);  // RFC variant
        EXPECT_TRUE(seen.insert(id).second);
    }
    tesk::Guid guid = tesk::GuidUtils::Generate();
    std::wstring braced = tesk::GuidUtils::ToString(guid, true, true);
    EXPECT_EQ(braced.front(), L'{');
    EXPECT_EQ(braced.substr(1, 36).find_first_not_of(L"0123456789ABCDEF-"), std::wstring::npos);
}

namespace {
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {
    // The counter is borrowed and must outlive the object, whose destructor writes to it.
    explicit Derived(int* counter) : m_counter(counter) {}
    ~Derived() override { ++*m_counter; }
    int* m_counter;
};
}  // namespace

TEST(OwnerPtr, OwnsMovesConvertsAndRunsItsDeleter) {
    int destroyed = 0;
    {
        tesk::OwnerPtr<Derived> derived(new Derived(&destroyed));
        tesk::OwnerPtr<Base> base(std::move(derived));
        // Reading the moved-from pointer is deliberate: it must be empty, or both owners would
        // delete the object.
        EXPECT_FALSE(derived);
        EXPECT_TRUE(base);
    }
    EXPECT_EQ(destroyed, 1);

    int deleterCalls = 0;
    {
        // The deleter takes a Derived*, so it has to survive the conversion to OwnerPtr<Base> and
        // still receive the original type.
        tesk::OwnerPtr<Derived> custom(new Derived(&destroyed), [&](Derived* p) {
            ++deleterCalls;
            delete p;
        });
        tesk::OwnerPtr<Base> base(std::move(custom));
    }
    EXPECT_EQ(deleterCalls, 1);
    EXPECT_EQ(destroyed, 2);

    tesk::OwnerPtr<Derived> released(new Derived(&destroyed));
    // After this the caller owns the object, and the count reaches 3 only through the explicit
    // delete.
    Derived* raw = released.Release();
    EXPECT_FALSE(released);
    delete raw;
    EXPECT_EQ(destroyed, 3);
}
