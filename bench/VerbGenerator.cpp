#include "VerbGenerator.h"

#include <array>
#include <filesystem>
#include <stdexcept>

#include "verbdata/VerbFile.h"

namespace bench {

namespace {

using verbdata::VerbRecord;

struct Verb {
    const char16_t* infinitive;
    const char16_t* gloss;
};

// Only verbs whose every form follows the rule of its class: no stem
// change, no spelling change (-car, -gar, -zar, -ger, -guir ...), no
// irregular participle.
constexpr std::array<Verb, 48> Verbs{{
    {u"hablar", u"話す"},       {u"cantar", u"歌う"},       {u"bailar", u"踊る"},
    {u"comprar", u"買う"},      {u"trabajar", u"働く"},     {u"estudiar", u"勉強する"},
    {u"tomar", u"取る"},        {u"llamar", u"呼ぶ"},       {u"mirar", u"見る"},
    {u"esperar", u"待つ"},      {u"caminar", u"歩く"},      {u"viajar", u"旅行する"},
    {u"cocinar", u"料理する"},  {u"ayudar", u"手伝う"},     {u"nadar", u"泳ぐ"},
    {u"llevar", u"運ぶ"},       {u"lavar", u"洗う"},        {u"entrar", u"入る"},
    {u"ganar", u"稼ぐ"},        {u"usar", u"使う"},         {u"preparar", u"準備する"},
    {u"escuchar", u"聞く"},     {u"terminar", u"終える"},   {u"desayunar", u"朝食をとる"},
    {u"comer", u"食べる"},      {u"beber", u"飲む"},        {u"aprender", u"学ぶ"},
    {u"vender", u"売る"},       {u"correr", u"走る"},       {u"comprender", u"理解する"},
    {u"temer", u"恐れる"},      {u"deber", u"〜すべきだ"},  {u"meter", u"入れる"},
    {u"barrer", u"掃く"},       {u"responder", u"答える"},  {u"esconder", u"隠す"},
    {u"vivir", u"住む"},        {u"subir", u"上がる"},      {u"recibir", u"受け取る"},
    {u"decidir", u"決める"},    {u"partir", u"出発する"},   {u"permitir", u"許す"},
    {u"asistir", u"出席する"},  {u"existir", u"存在する"},  {u"unir", u"結ぶ"},
    {u"sufrir", u"苦しむ"},     {u"compartir", u"分け合う"}, {u"insistir", u"言い張る"},
}};

enum class Class { Ar, Er, Ir };

// The eight blocks of six endings, in the card's order: present,
// imperfect, future, present subjunctive, -ra imperfect subjunctive,
// conditional, preterite, imperative. Future and conditional endings go on
// the infinitive, the others on the stem; an empty entry is a slot the
// tense does not have (the imperative's first person singular).
struct Endings {
    std::array<std::array<const char16_t*, 6>, 8> block;
};

const Endings& endingsOf(Class c)
{
    static const Endings ar{{{
        {u"o", u"as", u"a", u"amos", u"áis", u"an"},
        {u"aba", u"abas", u"aba", u"ábamos", u"abais", u"aban"},
        {u"é", u"ás", u"á", u"emos", u"éis", u"án"},
        {u"e", u"es", u"e", u"emos", u"éis", u"en"},
        {u"ara", u"aras", u"ara", u"áramos", u"arais", u"aran"},
        {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"},
        {u"é", u"aste", u"ó", u"amos", u"asteis", u"aron"},
        {nullptr, u"a", u"e", u"emos", u"ad", u"en"},
    }}};
    static const Endings er{{{
        {u"o", u"es", u"e", u"emos", u"éis", u"en"},
        {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"},
        {u"é", u"ás", u"á", u"emos", u"éis", u"án"},
        {u"a", u"as", u"a", u"amos", u"áis", u"an"},
        {u"iera", u"ieras", u"iera", u"iéramos", u"ierais", u"ieran"},
        {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"},
        {u"í", u"iste", u"ió", u"imos", u"isteis", u"ieron"},
        {nullptr, u"e", u"a", u"amos", u"ed", u"an"},
    }}};
    static const Endings ir{{{
        {u"o", u"es", u"e", u"imos", u"ís", u"en"},
        {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"},
        {u"é", u"ás", u"á", u"emos", u"éis", u"án"},
        {u"a", u"as", u"a", u"amos", u"áis", u"an"},
        {u"iera", u"ieras", u"iera", u"iéramos", u"ierais", u"ieran"},
        {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"},
        {u"í", u"iste", u"ió", u"imos", u"isteis", u"ieron"},
        {nullptr, u"e", u"a", u"amos", u"id", u"an"},
    }}};
    switch (c) {
    case Class::Ar: return ar;
    case Class::Er: return er;
    case Class::Ir: return ir;
    }
    return ar;
}

Class classOf(std::u16string_view infinitive)
{
    const std::u16string_view tail = infinitive.substr(infinitive.size() - 2);
    if (tail == u"ar")
        return Class::Ar;
    if (tail == u"er")
        return Class::Er;
    return Class::Ir;
}

constexpr int FutureBlock = 2;
constexpr int ConditionalBlock = 5;

} // namespace

VerbRecord generatedRecord(std::int64_t n)
{
    const Verb& verb = Verbs[static_cast<std::size_t>((n - 1) % static_cast<std::int64_t>(Verbs.size()))];
    const std::u16string infinitive(verb.infinitive);
    const Class c = classOf(infinitive);
    const std::u16string stem = infinitive.substr(0, infinitive.size() - 2);

    VerbRecord record;
    record.setInfinitive(infinitive);
    record.setPastParticiple(stem + (c == Class::Ar ? u"ado" : u"ido"));
    record.setPresentParticiple(stem + (c == Class::Ar ? u"ando" : u"iendo"));
    record.setExtra1(verb.gloss);
    record.setExtra2(u"規則変化");
    const Endings& endings = endingsOf(c);
    for (int b = 0; b < 8; ++b) {
        const std::u16string& base = (b == FutureBlock || b == ConditionalBlock) ? infinitive : stem;
        for (int k = 0; k < 6; ++k) {
            const char16_t* ending = endings.block[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)];
            record.setForms(b * 6 + k, ending ? base + ending : std::u16string());
        }
    }
    return record;
}

void writeGeneratedFile(const std::string& path, std::int64_t count)
{
    std::filesystem::remove(path);
    SwitchableFlush calls;
    verbdata::VerbFile file(calls);
    file.open(path, VerbRecord::FieldCount * VerbRecord::FieldWidth);
    for (std::int64_t n = 1; n <= count; ++n)
        file.write(n, generatedRecord(n));
    // One flush at the end puts the whole table on the disk.
    calls.flush = true;
    if (count > 0)
        file.write(count, generatedRecord(count));
    file.close();
}

} // namespace bench
