/*
 * Times phone matching at three sizes: normalising one number with phoneKey, building the phone
 * index over generated people, and looking up a batch of numbers in a built index. makePeople
 * supplies the people for both the index build and the batch lookups, so its number formats shape
 * every timing but the two phoneKey ones.
 */
#include "records/PhoneIndex.h"
#include "records/PhoneKey.h"

#include <benchmark/benchmark.h>

using namespace ringlore;

namespace {

// People with one or two numbers each, written the ways users type them.
std::vector<CloudPerson> makePeople(int count)
{
    std::vector<CloudPerson> people;
    people.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        CloudPerson person;
        person.id = QStringLiteral("person-%1").arg(i);
        person.firstName = QStringLiteral("First%1").arg(i);
        // Each person's ten digits step by 7 from 5550000000; for example, i = 3 gives 5550000021,
        // written "+1 (555) 000-0021".
        const QString digits = QStringLiteral("%1").arg(5550000000LL + i * 7, 10, 10, QChar(u'0'));
        person.phones.append(
            {QStringLiteral("+1 (%1) %2-%3").arg(digits.left(3), digits.mid(3, 3), digits.right(4)),
             QStringLiteral("mobile")});
        // Only even-numbered people get a second, unlabelled number in an international prefix
        // form.
        if (i % 2 == 0)
            person.phones.append(
                {QStringLiteral("0044 20 %1").arg(i, 8, 10, QChar(u'0')), std::nullopt});
        people.push_back(std::move(person));
    }
    return people;
}

void BM_PhoneKeyAscii(benchmark::State& state)
{
    const QString number = QStringLiteral("+1 (555) 123-4567");
    for (auto _ : state)
        benchmark::DoNotOptimize(phoneKey(number));
}
BENCHMARK(BM_PhoneKeyAscii);

void BM_PhoneKeyOtherScript(benchmark::State& state)
{
    // The same number as the ASCII case, written in Arabic-Indic digits.
    const QString number = QString::fromUtf8("+١ (٥٥٥) ١٢٣-٤٥٦٧");
    for (auto _ : state)
        benchmark::DoNotOptimize(phoneKey(number));
}
BENCHMARK(BM_PhoneKeyOtherScript);

void BM_PersonIndexByPhone(benchmark::State& state)
{
    const std::vector<CloudPerson> people = makePeople(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(personIndexByPhone(people));
    // Items are people indexed, so the rate is people per second at each size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PersonIndexByPhone)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Looking up the 200 calls of a full batch in an index of 10,000 people.
void BM_MatchBatch(benchmark::State& state)
{
    const PhoneIndex index = personIndexByPhone(makePeople(10000));
    QStringList numbers;
    for (int i = 0; i < 200; ++i)
        numbers.append(QStringLiteral("+1555%1").arg(i * 70, 7, 10, QChar(u'0')));
    for (auto _ : state) {
        int found = 0;
        for (const QString& number : numbers)
            found += index.contains(phoneKey(number)) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MatchBatch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
