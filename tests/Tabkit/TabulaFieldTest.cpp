// Typed fields: round trips through close and reopen, absent versus present,
// undeclared fields and wrong types.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "TabkitTestUtil.h"

using namespace tabkit_test;

namespace {

// Checks that values put into record fields through CTabula come back unchanged, in the open
// session and after a close and reopen. A table of set and check pairs drives the first test,
// which gives each pair a record of its own. The other tests cover many types on one record,
// fields never set, calls that the definition refuses, implicit saves and text conversion. Field
// setters and getters work on the current record, so a create or a fetch has to come first.
// Special floating point values are compared as bit patterns, because == cannot tell -0 from 0 and
// never matches a NaN.
std::uint32_t floatBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
// Inverse of floatBits. It lets a test name an exact pattern, such as a NaN with a payload, that
// no float literal can express; memcpy does this without breaking the aliasing rules.
float floatOf(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
// Gives expectations something that compares exactly: NaN == NaN is false and -0.0 == 0.0 is true,
// while their 64-bit patterns behave as plain integers.
std::uint64_t doubleBits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
double doubleOf(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. The result can
// hold zero bytes, so it must be compared by length and not as a C string.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// One value case: written on its own record, checked after reopening.
struct Case {
    // Shown in failure messages and traces, which is how a failing entry of the table is told from
    // its neighbours.
    std::string name;
    // Runs with a freshly created record as the current one. It returns the setter's own result;
    // saving is left to the caller.
    std::function<bool(CTabula&)> set;
    // Returns void because the ASSERT macros need that. A failed ASSERT leaves just this check,
    // and the caller's loop goes on with the next case.
    std::function<void(CTabula&)> check;
};

// Builds the table that the round trip test walks twice. The position of a case becomes its record
// id, "case-0", "case-1" and so on. The stored functions run after this one has returned, so they
// capture their values by copy and never by reference.
std::vector<Case> cases() {
    std::vector<Case> v;
    // This helper may hold v by reference since it is used only in here; the functions it pushes
    // outlive the call and copy b.
    auto byteCase = [&](unsigned char b) {
        v.push_back({"byte " + std::to_string(b), [b](CTabula& t) { return t.setByte(F_BYTE, b); },
                     [b](CTabula& t) {
                         unsigned char got = 0;
                         ASSERT_TRUE(t.getByte(F_BYTE, got));
                         EXPECT_EQ(got, b);
                     }});
    };
    byteCase(0);
    byteCase(255);
    // The casts give the braced list one element type. The values are both ends of the 16-bit
    // range, zero and -1, whose bits are all set.
    for (short s : {short(0), short(-32768), short(32767), short(-1)}) {
        v.push_back({"short " + std::to_string(s), [s](CTabula& t) { return t.setShort(F_KIND, s); },
                     [s](CTabula& t) {
                         // 7 is not among the tested values, so a getter that reports success
                         // without writing its argument is caught.
                         short got = 7;
                         ASSERT_TRUE(t.getShort(F_KIND, got));
                         EXPECT_EQ(got, s);
                     }});
    }
    // The limits are those of 32 bits even where long is wider; a value beyond them is refused, as
    // a later test shows.
    for (long l : {0L, -2147483648L, 2147483647L, -5L}) {
        v.push_back({"long " + std::to_string(l), [l](CTabula& t) { return t.setLong(F_LONG, l); },
                     [l](CTabula& t) {
                         // The getter takes an int or a long, and both overloads must give the
                         // same value from the same field.
                         int gotInt = 7;
                         long gotLong = 7;
                         ASSERT_TRUE(t.getLong(F_LONG, gotInt));
                         ASSERT_TRUE(t.getLong(F_LONG, gotLong));
                         EXPECT_EQ(gotInt, l);
                         EXPECT_EQ(gotLong, l);
                     }});
    }
    // The cases travel as integers and become floats only at the setter, so name and expectation
    // stay exact: -0 appears as "float bits 2147483648". The preset 1.0f in the check is none of
    // these patterns.
    for (std::uint32_t bits : {0u, 0x80000000u /* -0 */, 0x7FC12345u /* NaN payload */, 0xFFA00001u /* signalling */,
                               0x00000001u /* denormal */, 0x7F800000u /* inf */, floatBits(3.14159f)}) {
        v.push_back({"float bits " + std::to_string(bits),
                     [bits](CTabula& t) { return t.setFloat(F_FLOAT, floatOf(bits)); },
                     [bits](CTabula& t) {
                         float got = 1.0f;
                         ASSERT_TRUE(t.getFloat(F_FLOAT, got));
                         EXPECT_EQ(floatBits(got), bits);
                     }});
    }
    // The element type is spelled out because the literals are unsigned long long while doubleBits
    // returns std::uint64_t, which is a different type on some platforms; deduction would then
    // fail.
    for (std::uint64_t bits :
         std::initializer_list<std::uint64_t>{0ull, 0x8000000000000000ull, 0x7FF8DEADBEEF0001ull, 0xFFF0000000000001ull,
                                              0x0000000000000001ull, doubleBits(45678.123456789)}) {
        v.push_back({"double bits " + std::to_string(bits),
                     [bits](CTabula& t) { return t.setDouble(F_DOUBLE, doubleOf(bits)); },
                     [bits](CTabula& t) {
                         double got = 1.0;
                         ASSERT_TRUE(t.getDouble(F_DOUBLE, got));
                         EXPECT_EQ(doubleBits(got), bits);
                     }});
    }
    // The texts cover empty, beyond ASCII, beyond 16 bits, long, and an embedded zero. The last
    // one needs its count, 8 + 1 + 4 = 13, as the constructor would otherwise stop at the zero.
    const std::vector<std::wstring> texts = {L"",
                                             L"plain",
                                             L"\u7BA1\u9053\u7CFB\u7EDF \u00E9\u00FC",
                                             L"emoji \U0001F600 end",
                                             std::wstring(5000, L'x'),
                                             std::wstring(L"embedded\0zero", 13)};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The copy is what the two functions capture; texts itself is gone when they run.
        const std::wstring text = texts[i];
        v.push_back({"text " + std::to_string(i), [text](CTabula& t) { return t.setWsz(F_NAME, text); },
                     [text](CTabula& t) {
                         // A text that is not empty beforehand shows that reading an empty value
                         // really overwrites the target.
                         CWsz got(L"preset");
                         // The 1 does not limit the length: the text of 5000 characters has to
                         // come back whole.
                         ASSERT_TRUE(t.getWsz(F_NAME, got, 1));
                         EXPECT_EQ(got.str(), text);
                         EXPECT_EQ(got.isEmpty(), text.empty());
                     }});
    }
    v.push_back({"text whole with -1", [](CTabula& t) { return t.setWsz(F_NAME, L"abc\u4E2D", -1); },
                 [](CTabula& t) {
                     CWsz got;
                     ASSERT_TRUE(t.getWsz(F_NAME, got, -1));
                     EXPECT_EQ(got, L"abc\u4E2D");
                 }});
    // 150 is chosen to exceed the 100 that the check passes to getWszArray.
    for (int n : {0, 1, 150}) {
        v.push_back({"text array " + std::to_string(n),
                     [n](CTabula& t) {
                         CWszArray a;
                         // Entries 3, 10, 17 and so on are empty, so empty strings inside a list
                         // must keep their place and not be dropped or end the list.
                         for (int i = 0; i < n; ++i)
                             a.append(i % 7 == 3 ? std::wstring() : L"name " + std::to_wstring(i));
                         return t.setWszArray(F_TEXTS, a, -1);
                     },
                     [n](CTabula& t) {
                         CWszArray got;
                         // The old entry has to be replaced, not added to: with n = 0 the length
                         // must be 0, and with n = 1 it must not be 2.
                         got.append(L"preset");
                         ASSERT_TRUE(t.getWszArray(F_TEXTS, got, 100, -1));
                         ASSERT_EQ(got.length(), n);  // 100 does not cut the list
                         for (int i = 0; i < n; ++i) {
                             EXPECT_EQ(std::wstring(got.wszAt(i)),
                                       i % 7 == 3 ? std::wstring() : L"name " + std::to_wstring(i));
                         }
                     }});
    }
    // 106 is the item size declared for this field, so the three cases hold 0, 106 and 31800
    // bytes. The seed n + 1 gives each case its own content.
    for (int n : {0, 1, 300}) {
        const std::string bytes = randomBytes(static_cast<std::size_t>(n) * 106, static_cast<unsigned>(n + 1));
        // A size of 0 means the declared item size; the check relies on this when it expects n *
        // 106 bytes back.
        v.push_back({"items of 106 x " + std::to_string(n),
                     [bytes, n](CTabula& t) { return t.setBinaryArray(F_ITEMS, bytes.data(), n, 0); },
                     [bytes, n](CTabula& t) {
                         CByteBuffer buf;
                         int count = -1;
                         ASSERT_TRUE(t.getBinaryArray(F_ITEMS, buf, count));
                         EXPECT_EQ(count, n);
                         // The buffer length counts bytes while count counts items, so 300 items
                         // give 31800 here.
                         ASSERT_EQ(buf.dataLen(), n * 106);
                         EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()),
                                               static_cast<std::size_t>(buf.dataLen())),
                                   bytes);
                         // Callers can get the item count from the buffer alone: 31800 / 106 =
                         // 300, and 0 / 106 = 0 for an empty list.
                         EXPECT_EQ(buf.dataLen() / t.getItemSize(F_ITEMS), n);
                     }});
    }
    {
        // Gives the item size explicitly instead of 0, for 300 * 4 = 1200 bytes, and reads the
        // count through the long overload.
        const std::string bytes = randomBytes(300 * 4, 99);
        v.push_back({"items of 4 x 300 with explicit size",
                     [bytes](CTabula& t) { return t.setBinaryArray(F_SMALL, bytes.data(), 300, 4); },
                     [bytes](CTabula& t) {
                         CByteBuffer buf;
                         long count = -1;
                         ASSERT_TRUE(t.getBinaryArray(F_SMALL, buf, count));
                         EXPECT_EQ(count, 300);
                         EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()),
                                               static_cast<std::size_t>(buf.dataLen())),
                                   bytes);
                     }});
    }
    {
        // The lambdas capture the array by value, which copies all 12 bytes, so the pointer they
        // pass on stays valid after this block ends.
        const unsigned char block[12] = {0xE9, 0x07, 3, 0, 5, 0, 14, 0, 7, 0, 9, 0};
        v.push_back({"block of 12", [block](CTabula& t) { return t.setBinary(F_BLOCK, block, 0); },
                     [block](CTabula& t) {
                         // This overload gets a bare pointer and size 0, so the caller must
                         // provide room for the declared 12 bytes. The CByteBuffer overload below
                         // reports the length itself.
                         unsigned char got[12] = {};
                         ASSERT_TRUE(t.getBinary(F_BLOCK, got, 0));
                         EXPECT_EQ(std::memcmp(got, block, 12), 0);
                         CByteBuffer buf;
                         ASSERT_TRUE(t.getBinary(F_BLOCK, buf));
                         EXPECT_EQ(buf.dataLen(), 12);
                     }});
    }
    for (int n : {0, 1, 300}) {
        v.push_back({"float array " + std::to_string(n),
                     [n](CTabula& t) {
                         // With n = 0 the data pointer may be null, so the setter has to accept
                         // that together with a zero count.
                         std::vector<float> f(static_cast<std::size_t>(n));
                         // Entry 1 is a NaN with a payload. The others are i / 4 - 3, from -3 at
                         // entry 0 to 71.75 at entry 299, which a float holds exactly.
                         for (int i = 0; i < n; ++i)
                             f[static_cast<std::size_t>(i)] = i == 1 ? floatOf(0x7FC00ABCu) : i * 0.25f - 3.0f;
                         return t.setFloatArray(F_FLOATS, f.data(), n);
                     },
                     [n](CTabula& t) {
                         CFloatArray got;
                         ASSERT_TRUE(t.getFloatArray(F_FLOATS, got));
                         ASSERT_EQ(got.length(), n);
                         for (int i = 0; i < n; ++i) {
                             // Must stay the same formula as in the setter above; change both
                             // together.
                             const float want = i == 1 ? floatOf(0x7FC00ABCu) : i * 0.25f - 3.0f;
                             EXPECT_EQ(floatBits(got.valueAt(i)), floatBits(want)) << i;
                         }
                     }});
    }
    return v;
}

}  // namespace

TEST(TabulaFields, EveryTypeRoundTripsThroughCloseAndReopen) {
    Fixture fx;
    const std::wstring file = fx.file("values.db");
    // Built once and used for writing and for both rounds of checks, so that the index in a record
    // id refers to the same case throughout.
    const std::vector<Case> all = cases();
    {
        // The block ends the writing session's object before a second one opens the file, so the
        // later checks cannot be answered from its memory.
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Many cases share a field, for example the texts all use F_NAME, so on a common
            // record a later case would overwrite an earlier one.
            ASSERT_TRUE(tb.createRec("AAA", L"case-" + std::to_wstring(i))) << all[i].name;
            ASSERT_TRUE(all[i].set(tb)) << all[i].name << " error " << tb.getLastError();
            ASSERT_TRUE(tb.saveRec()) << all[i].name;
        }
        // Every case checks on the open session too.
        for (std::size_t i = 0; i < all.size(); ++i) {
            ASSERT_TRUE(tb.fetchEqualRec("AAA", L"case-" + std::to_wstring(i)));
            // The check functions do not know their case's name; the trace adds it to each failure
            // reported inside them.
            SCOPED_TRACE(all[i].name + " (same session)");
            all[i].check(tb);
        }
        ASSERT_TRUE(tb.closeDatabase());
    }
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(tb.fetchEqualRec("AAA", L"case-" + std::to_wstring(i))) << all[i].name;
        SCOPED_TRACE(all[i].name);
        all[i].check(tb);
    }
    EXPECT_TRUE(tb.closeDatabase());
}

// Writes fields of each kind to one record before a single save, so a mistake in where one value
// ends and the next begins would show in its neighbours. The 31800 bytes of items sit among small
// values.
TEST(TabulaFields, AllTypesTogetherOnOneRecordRoundTrip) {
    Fixture fx;
    const std::wstring file = fx.file("one.db");
    const std::string items = randomBytes(300 * 106, 5);
    const unsigned char block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const float floats[3] = {1.5f, -0.0f, floatOf(0x7FC00001u)};
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        ASSERT_TRUE(tb.createRec("AAA", L"all"));
        CWszArray names;
        names.append(L"one");
        names.append(L"");
        ASSERT_TRUE(tb.setByte(F_BYTE, 200));
        ASSERT_TRUE(tb.setShort(F_KIND, -3));
        ASSERT_TRUE(tb.setLong(F_LONG, -100000));
        ASSERT_TRUE(tb.setFloat(F_FLOAT, -0.0f));
        ASSERT_TRUE(tb.setDouble(F_DOUBLE, doubleOf(0x7FF8000000000123ull)));
        ASSERT_TRUE(tb.setWsz(F_NAME, L"", -1));
        ASSERT_TRUE(tb.setWsz(F_REF, L"ref \u00FC", -1));
        ASSERT_TRUE(tb.setWszArray(F_TEXTS, names, -1));
        ASSERT_TRUE(tb.setBinaryArray(F_ITEMS, items.data(), 300, 0));
        ASSERT_TRUE(tb.setBinary(F_BLOCK, block, 0));
        ASSERT_TRUE(tb.setFloatArray(F_FLOATS, floats, 3));
        ASSERT_TRUE(tb.saveRec());
        ASSERT_TRUE(tb.closeDatabase());
    }
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"all"));
    unsigned char b = 0;
    short s = 0;
    long l = 0;
    float f = 1;
    double d = 0;
    // The preset shows that the empty text was read and not merely left over.
    CWsz name(L"x"), ref;
    CWszArray names;
    CByteBuffer buf;
    int count = 0;
    unsigned char gotBlock[12] = {};
    CFloatArray fa;
    ASSERT_TRUE(tb.getByte(F_BYTE, b));
    ASSERT_TRUE(tb.getShort(F_KIND, s));
    ASSERT_TRUE(tb.getLong(F_LONG, l));
    ASSERT_TRUE(tb.getFloat(F_FLOAT, f));
    ASSERT_TRUE(tb.getDouble(F_DOUBLE, d));
    ASSERT_TRUE(tb.getWsz(F_NAME, name, 1));
    ASSERT_TRUE(tb.getWsz(F_REF, ref, -1));
    ASSERT_TRUE(tb.getWszArray(F_TEXTS, names, 100, -1));
    ASSERT_TRUE(tb.getBinaryArray(F_ITEMS, buf, count));
    ASSERT_TRUE(tb.getBinary(F_BLOCK, gotBlock, 0));
    ASSERT_TRUE(tb.getFloatArray(F_FLOATS, fa));
    EXPECT_EQ(b, 200);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(l, -100000);
    // Compares the bits because f == -0.0f would also accept +0; only the sign bit may be set.
    EXPECT_EQ(floatBits(f), 0x80000000u);
    EXPECT_EQ(doubleBits(d), 0x7FF8000000000123ull);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(ref, L"ref \u00FC");
    // The empty last entry counts too. The length is asserted first because the lines below index
    // into the list.
    ASSERT_EQ(names.length(), 2);
    EXPECT_STREQ(names.wszAt(0), L"one");
    EXPECT_STREQ(names.wszAt(1), L"");
    EXPECT_EQ(count, 300);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(buf.dataLen())), items);
    EXPECT_EQ(std::memcmp(gotBlock, block, 12), 0);
    ASSERT_EQ(fa.length(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(floatBits(fa.valueAt(i)), floatBits(floats[i]));
}

// A getter that finds no value must return false and leave its output alone, so a caller can put a
// default in the variable beforehand. The outputs start with recognisable content, and the lists
// with one element, so that clearing them would show.
TEST(TabulaFields, AbsentFieldAnswersFalseAndLeavesPresetValues) {
    Fixture fx;
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("absent.db"), true, true));
    ASSERT_TRUE(tb.createRec("AAA", L"r"));
    unsigned char b = 9;
    short s = 9;
    int l = 9;
    float f = 9.0f;
    double d = 9.0;
    CWsz w(L"preset");
    CWszArray a;
    a.append(L"preset");
    CByteBuffer buf(&b, 1);
    int count = 9;
    CFloatArray fa(&f, 1);
    unsigned char block[12] = {1};
    EXPECT_FALSE(tb.getByte(F_BYTE, b));
    EXPECT_EQ(tb.getLastError(), TB_ERR_FIELD_ABSENT);
    EXPECT_FALSE(tb.getShort(F_KIND, s));
    EXPECT_FALSE(tb.getLong(F_LONG, l));
    EXPECT_FALSE(tb.getFloat(F_FLOAT, f));
    EXPECT_FALSE(tb.getDouble(F_DOUBLE, d));
    EXPECT_FALSE(tb.getWsz(F_NAME, w, 1));
    EXPECT_FALSE(tb.getWszArray(F_TEXTS, a, 100, -1));
    EXPECT_FALSE(tb.getBinaryArray(F_ITEMS, buf, count));
    EXPECT_FALSE(tb.getFloatArray(F_FLOATS, fa));
    EXPECT_FALSE(tb.getBinary(F_BLOCK, block, 0));
    EXPECT_EQ(b, 9);
    EXPECT_EQ(s, 9);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(d, 9.0);
    EXPECT_EQ(w, L"preset");
    EXPECT_EQ(a.length(), 1);
    EXPECT_EQ(buf.dataLen(), 1);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(fa.length(), 1);
    EXPECT_EQ(block[0], 1);

    // Empty values are present.
    ASSERT_TRUE(tb.setWsz(F_NAME, L"", -1));
    ASSERT_TRUE(tb.setWszArray(F_TEXTS, CWszArray(), -1));
    // A null pointer is accepted when the count is 0, and the field still becomes present.
    ASSERT_TRUE(tb.setBinaryArray(F_ITEMS, nullptr, 0, 0));
    ASSERT_TRUE(tb.saveRec());
    ASSERT_TRUE(tb.closeDatabase());

    // The same object is opened again after its close. Its outputs still hold their presets, so
    // the empty results below must come from the reads.
    ASSERT_TRUE(openLocked(tb, fx, fx.file("absent.db"), true, false));
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"r"));
    EXPECT_TRUE(tb.getWsz(F_NAME, w, 1));
    EXPECT_TRUE(w.isEmpty());
    EXPECT_TRUE(tb.getWszArray(F_TEXTS, a, 100, -1));
    EXPECT_EQ(a.length(), 0);
    EXPECT_TRUE(tb.getBinaryArray(F_ITEMS, buf, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buf.dataLen(), 0);
    EXPECT_TRUE(tb.hasField(F_NAME));

    // Removing makes it absent again, through a save and a reopen.
    EXPECT_TRUE(tb.removeAttribute(F_NAME));
    EXPECT_TRUE(tb.removeAttribute(F_DOUBLE));  // already absent: fine
    // The last successful read left w empty, so it gets a new text; otherwise an untouched w would
    // look the same as one overwritten with nothing.
    w = L"again";
    EXPECT_FALSE(tb.getWsz(F_NAME, w, 1));
    EXPECT_EQ(w, L"again");
    ASSERT_TRUE(tb.saveRec());
    ASSERT_TRUE(tb.closeDatabase());
    ASSERT_TRUE(openLocked(tb, fx, fx.file("absent.db"), false, false));
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"r"));
    EXPECT_FALSE(tb.getWsz(F_NAME, w, 1));
    EXPECT_EQ(tb.getLastError(), TB_ERR_FIELD_ABSENT);
    // Removing one field must not take the others with it: the empty list saved earlier is still
    // present.
    EXPECT_TRUE(tb.getWszArray(F_TEXTS, a, 100, -1));
}

// Refused calls return false with an error that separates an undeclared field from a wrong type,
// and leave the record usable. The type of a field id depends on the class of the current record.
TEST(TabulaFields, UndeclaredFieldsAndWrongTypesAnswerFalse) {
    Fixture fx;
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, fx.file("types.db"), true, true));
    ASSERT_TRUE(tb.createRec("AAA", L"a"));
    // Undeclared for AAA.
    EXPECT_FALSE(tb.setShort(1999, 1));
    EXPECT_EQ(tb.getLastError(), TB_ERR_UNDECLARED_FIELD);
    short s = 5;
    EXPECT_FALSE(tb.getShort(1999, s));
    EXPECT_EQ(tb.getLastError(), TB_ERR_UNDECLARED_FIELD);
    EXPECT_FALSE(tb.removeAttribute(1999));
    // Declared with another type.
    EXPECT_FALSE(tb.setLong(F_KIND, 1));
    EXPECT_EQ(tb.getLastError(), TB_ERR_WRONG_TYPE);
    EXPECT_FALSE(tb.setWsz(F_LONG, L"x"));
    // Numeric types are not converted, not even from float to double, where no value would be
    // lost.
    EXPECT_FALSE(tb.setFloat(F_DOUBLE, 1.0f));
    // A block and an item list are different types even when the bytes passed would fit.
    EXPECT_FALSE(tb.setBinary(F_ITEMS, "0123456789ab", 0));
    EXPECT_FALSE(tb.setBinaryArray(F_BLOCK, "0123456789ab", 1, 0));
    EXPECT_FALSE(tb.setBinaryArray(F_ITEMS, "x", 1, 5));  // item size differs from the declared 106
    // An explicit size has to equal the declared one, here 12; a shorter block is refused and not
    // padded.
    EXPECT_FALSE(tb.setBinary(F_BLOCK, "0123456789ab", 11));
    // Refusal matters here because keeping just the low 32 bits would quietly store 705032704.
    EXPECT_FALSE(tb.setLong(F_LONG, 5000000000L));  // outside 32 bits
    ASSERT_TRUE(tb.setShort(F_KIND, 3));
    int l = 7;
    EXPECT_FALSE(tb.getLong(F_KIND, l));
    EXPECT_EQ(tb.getLastError(), TB_ERR_WRONG_TYPE);
    EXPECT_EQ(l, 7);
    ASSERT_TRUE(tb.saveRec());

    // The same id has another type in class BBB.
    ASSERT_TRUE(tb.createRec("BBB", L"b"));
    EXPECT_FALSE(tb.setShort(F_KIND, 3));
    // 70000 does not fit in a short, so reading it back shows that BBB's own declaration was used.
    EXPECT_TRUE(tb.setLong(F_KIND, 70000));
    EXPECT_FALSE(tb.setShort(F_TYPE, 1));  // declared for AAA only
    ASSERT_TRUE(tb.saveRec());
    // Goes back and forth between the classes to show that each record still reads its field with
    // its own type.
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"a"));
    EXPECT_TRUE(tb.getShort(F_KIND, s));
    EXPECT_EQ(s, 3);
    ASSERT_TRUE(tb.fetchEqualRec("BBB", L"b"));
    EXPECT_TRUE(tb.getLong(F_KIND, l));
    EXPECT_EQ(l, 70000);

    // Unknown class codes.
    EXPECT_FALSE(tb.createRec("ZZZ", L"z"));
    EXPECT_EQ(tb.getLastError(), TB_ERR_UNKNOWN_CLASS);
    EXPECT_FALSE(tb.existRec("ZZZ", L"z"));
    // Codes of two and four characters are refused, just like an unknown code of three.
    EXPECT_FALSE(tb.fetchFirstMember("ZZ"));
    EXPECT_FALSE(tb.fetchEqualRec("AAAA", L"a"));

    // No current record.
    CTabula other;
    EXPECT_FALSE(other.setShort(F_KIND, 1));
    EXPECT_EQ(other.getLastError(), TB_ERR_NOT_OPEN);
}

// saveRec is never called here: creating another record and closing the file each store the
// pending fields of the current record.
TEST(TabulaFields, UnsavedFieldsAreStoredWhenAnotherRecordBecomesCurrent) {
    Fixture fx;
    const std::wstring file = fx.file("unsaved.db");
    {
        CTabula tb;
        ASSERT_TRUE(openLocked(tb, fx, file, true, true));
        ASSERT_TRUE(tb.createRec("AAA", L"a"));
        ASSERT_TRUE(tb.setLong(F_LONG, 11));
        ASSERT_TRUE(tb.createRec("AAA", L"b"));  // "a" is stored on the way
        ASSERT_TRUE(tb.setLong(F_LONG, 22));
        ASSERT_TRUE(tb.closeDatabase());  // and "b" at close
    }
    CTabula tb;
    ASSERT_TRUE(openLocked(tb, fx, file, false, false));
    int v = 0;
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"a"));
    EXPECT_TRUE(tb.getLong(F_LONG, v));
    EXPECT_EQ(v, 11);
    ASSERT_TRUE(tb.fetchEqualRec("AAA", L"b"));
    EXPECT_TRUE(tb.getLong(F_LONG, v));
    EXPECT_EQ(v, 22);
}

// Works on strings in memory and opens no file. Narrow input is read as UTF-8 where it is valid
// and otherwise byte by byte.
TEST(TabulaFields, TextIsStoredAsUtf8) {
    Fixture fx;
    CWsz narrowId("FileHeader", 0);
    EXPECT_EQ(narrowId, L"FileHeader");
    // 0xE9 would start a sequence of three bytes in UTF-8, but the text ends there, so the byte
    // becomes U+00E9 directly.
    CWsz latin("caf\xE9", 0);  // not UTF-8: taken byte by byte
    EXPECT_EQ(latin, L"caf\u00E9");
    // C3 A9 is valid UTF-8: 3 * 64 + 41 = 233, which is U+00E9 again.
    CWsz utf8("caf\xC3\xA9", 0);
    EXPECT_EQ(utf8, L"caf\u00E9");
    CWsz empty;
    EXPECT_TRUE(empty.isEmpty());
    // An empty string still converts to a usable pointer, so it can go straight to functions that
    // expect a terminated string.
    EXPECT_NE(static_cast<const wchar_t*>(empty), nullptr);
    CWszArray arr;
    arr.append(L"a");
    arr.append(CWsz(L"b"));
    EXPECT_EQ(arr.find(L"b"), 1);
    EXPECT_LT(arr.find(L"c"), 0);
    // An index past the end yields an empty string and not a null pointer.
    EXPECT_STREQ(arr.wszAt(5), L"");
}
