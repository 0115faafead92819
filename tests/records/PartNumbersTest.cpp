// Every number a part record archives has a name, so that the loader can say which one it had to
// replace; within a part no two numbers share a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "records/PartNumbers.h"

namespace {

// These overloads sort an archived field by its type. A double gives its own address, and a
// std::array of doubles gives the address of each element. Any other type falls to the catch-all
// template and gives nothing. Overload resolution picks the plain function or the array template
// over the generic one because they match more closely.
void Collect(const double& number, std::vector<const double*>& out) { out.push_back(&number); }
template <size_t N>
void Collect(const std::array<double, N>& numbers, std::vector<const double*>& out) {
    for (const double& n : numbers) out.push_back(&n);
}
template <class Other>
void Collect(const Other&, std::vector<const double*>&) {}  // names, switches, nested records

// ForEachNumber visits the part's numbers, and each visit maps the number's address to its name. A
// check fails on an empty name, and on an address visited twice, because emplace then returns
// false. A second pass through a set fails if two addresses share a name. The map is keyed by
// address so that callers can match it against the part's fields.
template <class Part>
std::map<const double*, std::string> NamesOf(Part& part) {
    std::map<const double*, std::string> named;
    ForEachNumber(part, [&](double& number, const std::string& name) {
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(named.emplace(&number, name).second) << "visited twice: " << name;
    });
    std::set<std::string> distinct;
    for (const auto& entry : named) EXPECT_TRUE(distinct.insert(entry.second).second) << "two numbers named " << entry.second;
    return named;
}

// Every number of the part's archived field list is among the named ones.
template <class Part>
void ExpectEveryNumberNamed(Part& part) {
    // Every failure below is labelled with the part's class name.
    SCOPED_TRACE(Part::StaticClassName());
    const std::map<const double*, std::string> named = NamesOf(part);
    std::vector<const double*> numbers;
    // std::apply unpacks what FieldsOf returns, and the fold calls Collect on each field in order.
    // Matching is by address, so a field only counts as named if it is the same object that
    // ForEachNumber visited.
    std::apply([&](auto&... field) { (Collect(field, numbers), ...); }, Part::FieldsOf(part));
    // A part with no archived numbers would pass the loop below with nothing checked, so an empty
    // list fails here.
    ASSERT_FALSE(numbers.empty());
    // A count of 1 means this field's address was among the named numbers.
    for (const double* n : numbers) EXPECT_EQ(named.count(n), 1u) << "a number without a name";
}

// One default-constructed record of each part class, each checked separately.
TEST(PartNumbers, EveryArchivedNumberOfEveryPartHasADistinctName) {
    CCapacitor capacitor;
    CDiode diode;
    CResistor resistor;
    CInductor inductor;
    CTransistorFE transistor;
    CTransformer transformer;
    CPwrTransformer power;
    CTransistorBP bipolar;
    CAmplifier amplifier;
    CSawtoothClock clock;
    CComparator comparator;
    CResetSwitch resetSwitch;
    COperationalAmplifier opAmp;
    CUnderVoltLockOut lockOut;
    COptoIsoDriverSource driver;
    COptoIsoBiasVoltage bias;
    CTransistorPhoto photo;
    ExpectEveryNumberNamed(capacitor);
    ExpectEveryNumberNamed(diode);
    ExpectEveryNumberNamed(resistor);
    ExpectEveryNumberNamed(inductor);
    ExpectEveryNumberNamed(transistor);
    ExpectEveryNumberNamed(transformer);
    ExpectEveryNumberNamed(power);
    ExpectEveryNumberNamed(bipolar);
    ExpectEveryNumberNamed(amplifier);
    ExpectEveryNumberNamed(clock);
    ExpectEveryNumberNamed(comparator);
    ExpectEveryNumberNamed(resetSwitch);
    ExpectEveryNumberNamed(opAmp);
    ExpectEveryNumberNamed(lockOut);
    ExpectEveryNumberNamed(driver);
    ExpectEveryNumberNamed(bias);
    ExpectEveryNumberNamed(photo);
}

// The points of a characteristic or a transient table are named by their place.
TEST(PartNumbers, TablePointsAreNamedByPlace) {
    CInductor inductor;
    // The points added at places 0 and 1 are named as points 1 and 2, so the names count from one.
    inductor.m_CoreSatChar.m_arPoints.AddCopy(0, CObCurrentInductance(1.0, 1e-4));
    inductor.m_CoreSatChar.m_arPoints.AddCopy(1, CObCurrentInductance(2.0, 5e-5));
    std::vector<std::string> names;
    for (const auto& entry : NamesOf(inductor)) names.push_back(entry.second);
    // Two names are checked: the current of the first point and the inductance of the second, one
    // value of each kind.
    for (const char* expected : {"core saturation point 1 current", "core saturation point 2 inductance"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    CCrntVoltSource source;
    CObTimeMagnitude point;
    source.m_Transient.AddCopy(0, point);
    std::set<std::string> sourceNames;
    for (const auto& entry : NamesOf(source)) sourceNames.insert(entry.second);
    // The comparison is against the whole set, so the source names exactly its three fixed numbers
    // and the two values of its one transient point, and nothing else.
    EXPECT_EQ(sourceNames, (std::set<std::string>{"AC peak magnitude", "AC frequency", "DC magnitude",
                                                  "transient point 1 time", "transient point 1 magnitude"}));
}

}  // namespace
