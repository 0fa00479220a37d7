#include "records/VCardParser.h"

#include <benchmark/benchmark.h>

using namespace ringlore;

namespace {

// An address book export of count cards, about 200 bytes each.
QByteArray addressBook(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(5, '0');
        data += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lindqvist" + n +
                ";Sven;Erik;;\r\nFN:Sven Erik Lindqvist" + n + "\r\nORG:Acme Plumbing " + n +
                ";Service\r\nTEL;TYPE=CELL:+1 415 555 " + n +
                "\r\nTEL;TYPE=WORK,VOICE:+1 (212) 555-" + n + "\r\nEMAIL:sven" + n +
                "@example.org\r\nEND:VCARD\r\n";
    }
    return data;
}

// One card with one property of about bytes octets, folded at 75 octets as exporters write
// it: a long value, or a long quoted parameter whose ':' comes only at its end.
QByteArray foldedProperty(qsizetype bytes, bool inParameter)
{
    QByteArray data = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long Note\r\n";
    data += inParameter ? "X-NOTE;LABEL=\"" : "NOTE:";
    qsizetype column = inParameter ? 14 : 5;
    for (qsizetype i = 0; i < bytes; ++i) {
        if (column == 75) {
            data += "\r\n ";
            column = 1;
        }
        data += char('a' + i % 26);
        ++column;
    }
    data += inParameter ? "\":x" : "";
    data += "\r\nTEL:+1 415 555 0100\r\nEND:VCARD\r\n";
    return data;
}

void BM_ParseAddressBook(benchmark::State& state)
{
    const QByteArray data = addressBook(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseVCards(data));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_ParseAddressBook)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseFoldedProperty(benchmark::State& state)
{
    const QByteArray data = foldedProperty(state.range(0), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseVCards(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ParseFoldedProperty)
    ->ArgNames({"bytes", "inParameter"})
    ->ArgsProduct({{64 << 10, 256 << 10, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
