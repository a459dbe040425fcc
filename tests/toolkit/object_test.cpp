/*
 * Exercises the object layer with a made-up class chain, Derived over Root, whose records are
 * plain structs described by parameter tables. Allocation fills the fields from default texts, and
 * the first letter of a parameter's name decides its type. The first qvSetParams call creates the
 * object, and later ones run the set_params hook with a saved copy of the old record. The hooks
 * return distinct numbers, 7 for create, 3 for set_params and 9 for destroy, so a test can tell
 * from a result which one ran.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/base_test_util.h"
#include "tests/support/switchWords.h"
#include "toolkit/core/qvObject.h"

namespace {

// A two-level chain: a root with one field of each type and a derived level
// with the fields the access-flag and string cases need.
struct RootPart {
    // Each field starts with the letter that decides how its parameter is parsed, set and read.
    int bFlag;
    char *SText;
    int iCount;
    short sSmall;
    long lValue;
    long eMode;
    float fRatio;
    double dGain;
    char cMark;
    void *LItems;
    void *PData;
    qvFunction FCall;
    // The letter x has no type (code 0), so setting and reading by name pass this field over.
    int xOther;
};

struct DerivedPart {
    int iLocked;     // may be set only before creation
    int iHidden;     // may not be read
    char *SLabel;
    int created;     // counts create calls
    int setCalls;    // counts set_params calls
    int freed;       // set by part_free of this level
    std::size_t oldLabelLength; // length of the label as set_params saw it before the change
};

struct DerivedRec {
    // Must stay first: asDerived views a component pointer as a pointer to this struct.
    qvObjectPart object;
    RootPart root;
    DerivedPart derived;
};

// Based on long like the eMode field, and with a negative value to show that the sign survives.
enum class Mode : long { first = -3, second = 7 };

// Offsets are taken from the start of the whole record, not of the part, as the class tables need
// them.
#define ROOT_FIELD(f) offsetof(DerivedRec, root.f)
#define DERIVED_FIELD(f) offsetof(DerivedRec, derived.f)
constexpr int all = QV_PARAM_CREATE | QV_PARAM_SET | QV_PARAM_GET;

// Several texts do not fit their field on purpose: 70000 is too large for a short, "xyz" is longer
// than one char, and the list, pointer and function entries have text that must leave them null.
const qvParamRec rootParams[] = {
    {"bFlag", all, ROOT_FIELD(bFlag), "True"},
    {"SText", all, ROOT_FIELD(SText), "hello"},
    {"iCount", all, ROOT_FIELD(iCount), "-12"},
    {"sSmall", all, ROOT_FIELD(sSmall), "70000"},
    {"lValue", all, ROOT_FIELD(lValue), "123456789012"},
    {"eMode", all, ROOT_FIELD(eMode), "2"},
    {"fRatio", all, ROOT_FIELD(fRatio), "0.25"},
    {"dGain", all, ROOT_FIELD(dGain), "-2.5e-1"},
    {"cMark", all, ROOT_FIELD(cMark), "xyz"},
    {"LItems", all, ROOT_FIELD(LItems), "ignored"},
    {"PData", all, ROOT_FIELD(PData), "ignored"},
    {"FCall", all, ROOT_FIELD(FCall), "ignored"},
    {"xOther", all, ROOT_FIELD(xOther), "5"},
};

// iLocked lacks the set flag and iHidden the get flag, so each access rule has a field that breaks
// it. SLabel has no default text and starts as null.
const qvParamRec derivedParams[] = {
    {"iLocked", QV_PARAM_CREATE | QV_PARAM_GET, DERIVED_FIELD(iLocked), "1"},
    {"iHidden", QV_PARAM_CREATE | QV_PARAM_SET, DERIVED_FIELD(iHidden), "2"},
    {"SLabel", all, DERIVED_FIELD(SLabel), nullptr},
};

// These counters grow for the whole run, so tests compare differences, not totals.
int rootInitializeCalls;
int derivedInitializeCalls;

// Valid for Root objects too, since every class record here asks for sizeof(DerivedRec) bytes.
DerivedRec *asDerived(qvComponent object)
{
    return reinterpret_cast<DerivedRec *>(object);
}

void derivedPartInit(qvComponent object)
{
    DerivedPart &part = asDerived(object)->derived;
    part.created = 0;
    part.setCalls = 0;
    part.oldLabelLength = 0;
}

qvBool derivedCreate(qvComponent object)
{
    asDerived(object)->derived.created++;
    return 7;
}

// Reads the label as it was before the change, from the saved copy: the old
// string must still be alive here.
qvBool derivedSetParams(qvComponent object)
{
    DerivedRec *self = asDerived(object);
    self->derived.setCalls++;
    // The copy holds the old string pointer, not a second string, so the setter may free the old
    // label only after this hook returns. The copy exists just for the length of the call; the
    // field is null again afterwards.
    const auto *before = static_cast<const DerivedRec *>(self->object.saved_copy);
    self->derived.oldLabelLength = before->derived.SLabel != nullptr ? strlen(before->derived.SLabel) : 0;
    return 3;
}

int destroyCalls;
// Set on Root alone. Derived leaves its destroy entry null, so a 9 from destroying a Derived
// object shows that the hook was found through the superclass.
int rootDestroy(qvComponent)
{
    destroyCalls++;
    return 9;
}

void rootInitialize(qvComponentClass)
{
    rootInitializeCalls++;
}

void derivedInitialize(qvComponentClass)
{
    derivedInitializeCalls++;
}

// The initialiser goes by position, and 13 must equal the number of rows in rootParams; change
// both together.
_qvClassRec rootClass = {{"Root", nullptr, sizeof(DerivedRec), 13, rootParams, nullptr, nullptr, 0,
                          rootInitialize, nullptr, nullptr, rootDestroy, nullptr, nullptr}};
_qvClassRec derivedClass = {{"Derived", &rootClass, sizeof(DerivedRec), 3, derivedParams, derivedPartInit,
                             nullptr, 0, derivedInitialize, nullptr, derivedCreate, nullptr,
                             derivedSetParams, nullptr}};

struct ObjectFixture : testing::Test {
    // Allocated but not yet created, so the first qvSetParams in a test returns 7. self is derived
    // from this member and must be declared after it.
    qvComponent object = qvAllocObject(&derivedClass, "PushButton", "ok");
    DerivedRec *self = asDerived(object);
    // qvFreeObject works whether or not the test created the object, and it does not need the
    // destroy hook.
    ~ObjectFixture() override { qvFreeObject(object); }
};

TEST_F(ObjectFixture, DefaultsAreParsedByTypeLetter)
{
    EXPECT_EQ(self->root.bFlag, 1);
    EXPECT_STREQ(self->root.SText, "hello");
    EXPECT_EQ(self->root.iCount, -12);
    // The value is cut to the field's width: with a 16-bit short, 70000 - 65536 = 4464.
    EXPECT_EQ(self->root.sSmall, static_cast<short>(70000));
    EXPECT_EQ(self->root.lValue, 123456789012L);
    EXPECT_EQ(self->root.eMode, 2);
    EXPECT_FLOAT_EQ(self->root.fRatio, 0.25f);
    EXPECT_DOUBLE_EQ(self->root.dGain, -0.25);
    EXPECT_EQ(self->root.cMark, 'x');
    EXPECT_EQ(self->root.LItems, nullptr);
    EXPECT_EQ(self->root.PData, nullptr);
    EXPECT_EQ(self->root.FCall, nullptr);
    EXPECT_EQ(self->derived.SLabel, nullptr);
    EXPECT_STREQ(object->object.type_name, "PushButton");
    EXPECT_STREQ(object->object.name, "ok");
    // Filling in the defaults does not count as creation.
    EXPECT_EQ(qvIsObjectCreated(object), 0);
}

// A switch's default is judged by the option reader's words; any other text
// leaves the switch off and says so.
TEST(ObjectDefaults, BooleanTexts)
{
    struct Case {
        std::string text;
        int value;
        bool warned;
    };
    std::vector<Case> cases;
    for (const std::string &word : qvtest::onWords) cases.push_back({word, 1, false});
    for (const std::string &word : qvtest::offWords) cases.push_back({word, 0, false});
    for (const std::string &word : qvtest::unclearWords) cases.push_back({word, 0, true});
    // An empty text is off without a warning, unlike an unclear word.
    cases.push_back({"", 0, false});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The table points into c.text and the class record points at the table, so the object has
        // to be freed before this pass of the loop ends.
        const qvParamRec params[] = {{"bFlag", all, offsetof(DerivedRec, root.bFlag), c.text.c_str()}};
        _qvClassRec oneClass = {{"One", nullptr, sizeof(DerivedRec), 1, params, nullptr, nullptr, 0, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr}};
        // Must exist before the allocation, which is when a wrong default is reported.
        DebugCapture printed(-1);
        qvComponent object = qvAllocObject(&oneClass, nullptr, "");
        EXPECT_EQ(asDerived(object)->root.bFlag, c.value);
        EXPECT_EQ(printed.text(), c.warned ? "wrong default for bFlag: " + c.text +
                                                 " (true, t, yes, on, 1, false, f, no, off or 0, in any case); it starts off\n"
                                           : "");
        // Both a null type name and an empty object name are stored as null.
        EXPECT_EQ(object->object.type_name, nullptr);
        EXPECT_EQ(object->object.name, nullptr);
        qvFreeObject(object);
    }
    // No default text at all is off.
    const qvParamRec none[] = {{"bFlag", all, offsetof(DerivedRec, root.bFlag), nullptr}};
    _qvClassRec noneClass = {{"None", nullptr, sizeof(DerivedRec), 1, none, nullptr, nullptr, 0, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr}};
    qvComponent object = qvAllocObject(&noneClass, nullptr, "");
    EXPECT_EQ(asDerived(object)->root.bFlag, 0);
    qvFreeObject(object);
}

TEST_F(ObjectFixture, DoublesTravelAsTenThousandths)
{
    EXPECT_EQ(qvSetParams(object, "dGain", 0.12345, NULL), 7);
    double gain = 0;
    EXPECT_EQ(qvGetParams(object, "dGain", &gain, NULL), 1);
    // The value is carried as a whole number of ten-thousandths: 0.12345 * 10000 = 1234.5 is cut
    // to 1234 and reads back as 0.1234.
    EXPECT_DOUBLE_EQ(gain, 0.1234);
    qvSetParams(object, "dGain", -1.5, NULL);
    qvGetParams(object, "dGain", &gain, NULL);
    EXPECT_DOUBLE_EQ(gain, -1.5);
    // An integer given for a double name is converted the same way.
    qvSetParams(object, "dGain", -2, NULL);
    EXPECT_DOUBLE_EQ(self->root.dGain, -2.0);
    // Beyond what a word holds: the nearest value it holds, never undefined.
    qvSetParams(object, "dGain", 1e300, NULL);
    EXPECT_DOUBLE_EQ(self->root.dGain, static_cast<double>(INTPTR_MAX) / 10000.0);
    int whole = 0;
    qvGetParams(object, "dGain", &whole, NULL);
    // The field is far beyond the range of an int, and casting such a double straight to int would
    // be undefined. The expected value therefore goes through intptr_t first and is then narrowed.
    EXPECT_EQ(whole, static_cast<int>(static_cast<intptr_t>(self->root.dGain)));
    qvSetParams(object, "dGain", -3.75, NULL);
    qvGetParams(object, "dGain", &whole, NULL);
    // Reading a double into an int drops the fraction towards zero, so -3.75 gives -3 and not -4.
    EXPECT_EQ(whole, -3);
}

TEST_F(ObjectFixture, NegativeAndEnumeratedValuesKeepTheirSign)
{
    const int negative = -5;
    // Arguments narrower than the stored word are mixed here: an int, an enum, an int meant for a
    // long, and a bool. The negative ones must be widened with their sign.
    qvSetParams(object, "iCount", negative, "eMode", Mode::first, "lValue", -1, "bFlag", false, nullptr);
    EXPECT_EQ(self->root.iCount, -5);
    EXPECT_EQ(self->root.eMode, -3);
    EXPECT_EQ(self->root.lValue, -1);
    EXPECT_EQ(self->root.bFlag, 0);

    int count = 0;
    long mode = 0;
    Mode typed = Mode::second;
    short narrow = 0;
    // The width written follows the caller's variable, not the field: eMode goes into a long and
    // an enum, iCount into an int and a short. Storing a full int through the address of narrow
    // would overwrite its neighbour.
    EXPECT_EQ(qvGetParams(object, "iCount", &count, "eMode", &mode, "eMode", &typed, "iCount", &narrow, NULL), 1);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(mode, -3);
    EXPECT_EQ(typed, Mode::first);
    EXPECT_EQ(narrow, -5);
}

TEST_F(ObjectFixture, PointersAndFunctionsTravelWhole)
{
    int data = 0;
    qvSetParams(object, "PData", &data, "FCall", reinterpret_cast<qvFunction>(&derivedPartInit), "LItems",
                nullptr, NULL);
    void *back = nullptr;
    // A precise function type instead of qvFunction; the reader has to fill it without a cast by
    // the caller.
    void (*call)(qvComponent) = nullptr;
    qvGetParams(object, "PData", &back, "FCall", &call, NULL);
    EXPECT_EQ(back, &data);
    EXPECT_EQ(call, &derivedPartInit);
}

TEST_F(ObjectFixture, AListEndsAtANameOfAnotherType)
{
    // An integer is accepted for a long but not for a float, so the list stops at fRatio. The
    // valid eMode pair behind it is not applied either, and both keep their defaults.
    qvSetParams(object, "iCount", 1, "lValue", 2, "fRatio", 3, "eMode", 4, NULL);
    EXPECT_EQ(self->root.iCount, 1);
    EXPECT_EQ(self->root.lValue, 2);
    EXPECT_FLOAT_EQ(self->root.fRatio, 0.25f);
    EXPECT_EQ(self->root.eMode, 2);
    // An empty name ends the list as well.
    qvSetParams(object, "iCount", 5, "", 0, "lValue", 6, NULL);
    EXPECT_EQ(self->root.iCount, 5);
    EXPECT_EQ(self->root.lValue, 2);
}

TEST_F(ObjectFixture, ArrayFormsStoreEveryTypeByItsWidth)
{
    // Written directly, because the parameter call cannot set a name of unknown type.
    self->root.xOther = 5;
    // Raw words are cut to the field: 0x12345 leaves 0x2345 in a short, and 0x141 leaves 0x41,
    // 'A', in a char. A float takes the word as a whole number, a double as ten-thousandths, so
    // 25000 is 2.5. The null name is skipped and does not end the array, which is why dGain after
    // it is still set.
    const qvArg set[] = {{"sSmall", 0x12345}, {"cMark", 0x141}, {"fRatio", -3}, {"xOther", 99},
                         {nullptr, 1},        {"dGain", 25000}};
    EXPECT_EQ(qvSetObjectParamsArg(object, set, 6), 7);
    EXPECT_EQ(self->root.sSmall, 0x2345);
    EXPECT_EQ(self->root.cMark, 'A');
    EXPECT_FLOAT_EQ(self->root.fRatio, -3.0f);
    EXPECT_EQ(self->root.xOther, 5); // unknown type letter: never set
    EXPECT_DOUBLE_EQ(self->root.dGain, 2.5);

    short small = 0;
    char mark = 0;
    float ratio = 0;
    int other = -1;
    // For reading, the value slot carries the address of a variable, which must have the field's
    // own width.
    const qvArg get[] = {{"sSmall", reinterpret_cast<qvArgValue>(&small)},
                         {"cMark", reinterpret_cast<qvArgValue>(&mark)},
                         {"fRatio", reinterpret_cast<qvArgValue>(&ratio)},
                         {"xOther", reinterpret_cast<qvArgValue>(&other)}};
    EXPECT_EQ(qvGetObjectParamsArg(object, get, 4), 1);
    EXPECT_EQ(small, 0x2345);
    EXPECT_EQ(mark, 'A');
    EXPECT_FLOAT_EQ(ratio, -3.0f);
    EXPECT_EQ(other, -1);
}

TEST_F(ObjectFixture, AccessFlagsGateSettingAndReading)
{
    EXPECT_EQ(qvSetParams(object, "iLocked", 10, NULL), 7); // before creation: allowed
    EXPECT_EQ(self->derived.iLocked, 10);
    EXPECT_EQ(qvSetParams(object, "iLocked", 20, "iHidden", 30, NULL), 3); // created: set_params runs
    // A refused name is skipped without ending the list: iLocked stays at 10 while iHidden from
    // the same call is set.
    EXPECT_EQ(self->derived.iLocked, 10);
    EXPECT_EQ(self->derived.iHidden, 30);

    int hidden = -1;
    // The result is 0 when no name could be read and 1 as soon as one could, even if another in
    // the list was refused, as the next read shows.
    EXPECT_EQ(qvGetParams(object, "iHidden", &hidden, NULL), 0);
    EXPECT_EQ(hidden, -1);
    int locked = 0;
    EXPECT_EQ(qvGetParams(object, "iHidden", &hidden, "iLocked", &locked, NULL), 1);
    EXPECT_EQ(locked, 10);
    EXPECT_EQ(qvGetParams(object, "iNoSuchName", &hidden, NULL), 0);
}

TEST_F(ObjectFixture, CreateRunsOnceThenSetParams)
{
    // An empty list is enough to create the object.
    EXPECT_EQ(qvSetParams(object, NULL), 7);
    EXPECT_EQ(qvIsObjectCreated(object), 1);
    EXPECT_EQ(qvSetParams(object, "iCount", 3, NULL), 3);
    EXPECT_EQ(self->derived.created, 1);
    // One call out of two: the creating call does not run set_params as well.
    EXPECT_EQ(self->derived.setCalls, 1);
    EXPECT_EQ(object->object.saved_copy, nullptr);
}

TEST_F(ObjectFixture, AStringSetToItsOwnValueOnALiveObject)
{
    qvSetParams(object, "SLabel", "first label", NULL);
    ASSERT_EQ(qvIsObjectCreated(object), 1);
    // The new values are the object's own strings. A setter that freed the old string before
    // copying would read freed memory here.
    qvSetParams(object, "SLabel", self->derived.SLabel, "SText", self->root.SText, NULL);
    EXPECT_STREQ(self->derived.SLabel, "first label");
    EXPECT_STREQ(self->root.SText, "hello");
    // The hook measured the old label, 11 characters, through the saved copy, so the old string
    // was still alive.
    EXPECT_EQ(self->derived.oldLabelLength, strlen("first label"));

    // A null string leaves the field as it is.
    qvSetParams(object, "SLabel", static_cast<const char *>(nullptr), NULL);
    EXPECT_STREQ(self->derived.SLabel, "first label");
    const char *label = nullptr;
    qvGetParams(object, "SLabel", &label, NULL);
    // Reading a string gives the object's own pointer and not a copy, so the caller must not free
    // it.
    EXPECT_EQ(label, self->derived.SLabel);
}

TEST(ObjectLifecycle, ClassInitializeRunsOncePerClass)
{
    // Fresh records of the same chain, never initialised.
    _qvClassRec root = rootClass;
    _qvClassRec derived = derivedClass;
    // The copied records may carry the mark from earlier tests and would then skip initialisation.
    root.object.class_inited = 0;
    derived.object.class_inited = 0;
    // The copy still names the global rootClass; without this line the local root would not be in
    // the chain.
    derived.object.superclass = &root;
    const int rootCalls = rootInitializeCalls;
    const int derivedCalls = derivedInitializeCalls;
    // The first allocation initialises both levels. The second Derived object and the Root object
    // must find that done.
    qvComponent a = qvAllocObject(&derived, nullptr, nullptr);
    qvComponent b = qvAllocObject(&derived, nullptr, nullptr);
    qvComponent c = qvAllocObject(&root, nullptr, nullptr);
    EXPECT_EQ(rootInitializeCalls - rootCalls, 1);
    EXPECT_EQ(derivedInitializeCalls - derivedCalls, 1);
    EXPECT_EQ(root.object.class_inited, 1);
    EXPECT_EQ(derived.object.class_inited, 1);
    // The objects are freed while their class records, which are locals, still exist.
    qvFreeObject(a);
    qvFreeObject(b);
    qvFreeObject(c);
}

TEST(ObjectLifecycle, DestroyNeedsACreatedObject)
{
    qvComponent object = qvAllocObject(&derivedClass, nullptr, nullptr);
    const int before = destroyCalls;
    // An object that was never created is refused and not freed, so it can still be used below.
    EXPECT_EQ(qvDestroyObject(object), 0);
    EXPECT_EQ(destroyCalls, before);
    qvSetParams(object, "SLabel", "x", NULL);
    // After this the pointer is dead, so no qvFreeObject follows.
    EXPECT_EQ(qvDestroyObject(object), 9); // frees the object and its strings
    EXPECT_EQ(destroyCalls, before + 1);

    qvComponent uncreated = qvAllocObject(&derivedClass, nullptr, nullptr);
    // Unlike qvSetParams with an empty list, an array call with a count of 0 does not create the
    // object.
    qvSetObjectParamsArg(uncreated, nullptr, 0); // no arguments: nothing happens
    EXPECT_EQ(qvIsObjectCreated(uncreated), 0);
    qvFreeObject(uncreated);
}

TEST(ObjectLifecycle, NullArgumentsDoNothing)
{
    EXPECT_EQ(qvAllocObject(nullptr, "a", "b"), nullptr);
    EXPECT_EQ(qvSetParams(nullptr, "iCount", 1, NULL), 0);
    int count = 0;
    EXPECT_EQ(qvGetParams(nullptr, "iCount", &count, NULL), 0);
    EXPECT_EQ(qvDestroyObject(nullptr), 0);
    EXPECT_EQ(qvIsObjectCreated(nullptr), 0);
    qvFreeObject(nullptr);
    // Two null strings are equal, while a null and a text are not.
    EXPECT_TRUE(qvStringEqual(nullptr, nullptr));
    EXPECT_FALSE(qvStringEqual("a", nullptr));
    EXPECT_TRUE(qvStringEqual("a", "a"));
}

TEST(ObjectParamType, LettersGiveTypeCodes)
{
    // Case matters: s and S, l and L, f and F are different types. The letters l and e share code
    // 5, and an unknown letter or a null name gives 0.
    EXPECT_EQ(qvGetParamType("bX"), 1);
    EXPECT_EQ(qvGetParamType("SX"), 2);
    EXPECT_EQ(qvGetParamType("iX"), 3);
    EXPECT_EQ(qvGetParamType("sX"), 4);
    EXPECT_EQ(qvGetParamType("lX"), 5);
    EXPECT_EQ(qvGetParamType("eX"), 5);
    EXPECT_EQ(qvGetParamType("fX"), 6);
    EXPECT_EQ(qvGetParamType("dX"), 7);
    EXPECT_EQ(qvGetParamType("cX"), 8);
    EXPECT_EQ(qvGetParamType("LX"), 17);
    EXPECT_EQ(qvGetParamType("PX"), 18);
    EXPECT_EQ(qvGetParamType("FX"), 19);
    EXPECT_EQ(qvGetParamType("xX"), 0);
    EXPECT_EQ(qvGetParamType(nullptr), 0);
}

} // namespace
