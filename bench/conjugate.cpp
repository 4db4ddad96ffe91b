// One verb conjugated, with Google Benchmark: the 53 fields and their
// accepted variants from an infinitive, as the card's fill and check ask.
//
//   bench_conjugate [benchmark flags]
//
// The model table is built before timing starts, as it is once per run of
// the program. "mix" walks through verbs of every kind in turn, so no one
// verb's path stays warm; the single verbs show the cheapest and the
// dearest paths (a regular verb; a prefixed irregular reflexive one).
#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"

namespace {

constexpr const char16_t* Mix[] = {
    u"hablar", u"comer", u"vivir", u"pensar", u"contar", u"pedir", u"jugar", u"adquirir", u"sacar", u"llegar",
    u"cazar", u"coger", u"averiguar", u"vencer", u"leer", u"enviar", u"continuar", u"reunir", u"prohibir",
    u"reír", u"conocer", u"conducir", u"construir", u"tener", u"hacer", u"decir", u"ser", u"ir", u"estar",
    u"haber", u"dar", u"ver", u"saber", u"caber", u"oír", u"deshacer", u"mantener", u"prever", u"devolver",
    u"describir", u"bañarse", u"irse", u"sentir", u"dormir", u"morir", u"erguir", u"satisfacer", u"sonreír",
    u"levantarse", u"acostarse",
};

void conjugateOne(benchmark::State& state, const char16_t* verb)
{
    conjugation::Conjugator cj;
    cj.conjugate(u"hablar"); // builds the model table
    for (auto _ : state) {
        conjugation::Conjugation c = cj.conjugate(verb);
        benchmark::DoNotOptimize(c);
    }
}

void conjugateMix(benchmark::State& state)
{
    conjugation::Conjugator cj;
    cj.conjugate(u"hablar");
    std::size_t i = 0;
    for (auto _ : state) {
        conjugation::Conjugation c = cj.conjugate(Mix[i]);
        benchmark::DoNotOptimize(c);
        i = (i + 1) % std::size(Mix);
    }
}

// A whole card checked: its infinitive conjugated and the 50 forms compared.
void checkCard(benchmark::State& state)
{
    conjugation::Conjugator cj;
    conjugation::Conjugation rule = cj.conjugate(u"mantenerse");
    std::array<std::u16string, 53> card;
    for (int f = 0; f < 53; ++f)
        card[std::size_t(f)] = rule.field(f);
    card[conjugation::layout::Present] = u"me mantiengo"; // one difference
    for (auto _ : state) {
        conjugation::CardCheck r = cj.check(card);
        benchmark::DoNotOptimize(r);
    }
}

} // namespace

BENCHMARK(conjugateMix)->Name("Conjugate/mix")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(conjugateOne, hablar, u"hablar")->Name("Conjugate/hablar")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(conjugateOne, mantenerse, u"mantenerse")->Name("Conjugate/mantenerse")->Unit(benchmark::kMicrosecond);
BENCHMARK(checkCard)->Name("Check/mantenerse")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
