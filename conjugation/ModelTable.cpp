/*
 * Picks the conjugation model for a Spanish infinitive and says how many letters stand before the
 * model's head. The constant models and the verb lists of `Families` are sorted once, by the
 * constructor, into a map of whole verbs and a map of roots. `find` then asks the narrowest source
 * first: alias, whole verb, longest root, telling ending, and last the regular model. Its answer
 * also says whether the table, an ending or the default decided. Beside the lookup, the
 * constructor gathers the family heads under which irregular verbs are grouped, and `familyOf`
 * gives the head for one model.
 */
#include "ModelTable.h"

#include "Orthography.h"

#include <algorithm>

namespace conjugation {
namespace {

using enum StemChange;

// --- Verbs with forms of their own, written for the head verb. ---------

constexpr VerbModel Ser{.head = u"ser", .name = u"不規則動詞 ser",
    .present = u"soy eres es somos sois son", .subjunctive = u"sea seas sea seamos seáis sean",
    .imperfect = u"era eras era éramos erais eran", .preterite = u"fui fuiste fue fuimos fuisteis fueron",
    .imperativeTu = u"sé", .participle = u"sido", .gerund = u"siendo"};
// "vamos" is the affirmative nosotros; "vayamos" is accepted.
constexpr VerbModel Ir{.head = u"ir", .name = u"不規則動詞 ir",
    .present = u"voy vas va vamos vais van", .subjunctive = u"vaya vayas vaya vayamos vayáis vayan",
    .imperfect = u"iba ibas iba íbamos ibais iban", .preterite = u"fui fuiste fue fuimos fuisteis fueron",
    .imperativeTu = u"ve", .imperativeNosotros = u"vamos", .participle = u"ido", .gerund = u"yendo",
    .variants = u"imp4=vayamos"};
// Strings of six forms run yo, tú, él, nosotros, vosotros, ellos. The imperfect and the future
// stay unset because estaba and estaré are regular.
constexpr VerbModel Estar{.head = u"estar", .name = u"不規則動詞 estar",
    .present = u"estoy estás está estamos estáis están", .subjunctive = u"esté estés esté estemos estéis estén",
    .strongStem = u"estuv", .imperativeTu = u"está"};
// The written yo form "he" gives no hint of haya, so the subjunctive has a stem of its own.
constexpr VerbModel Haber{.head = u"haber", .name = u"不規則動詞 haber",
    .subjunctiveStem = u"hay", .present = u"he has ha hemos habéis han",
    .strongStem = u"hub", .futureStem = u"habr", .imperativeTu = u"he"};
constexpr VerbModel Dar{.head = u"dar", .name = u"不規則動詞 dar",
    .present = u"doy das da damos dais dan", .subjunctive = u"dé des dé demos deis den",
    .preterite = u"di diste dio dimos disteis dieron"};
constexpr VerbModel Ver{.head = u"ver", .name = u"不規則動詞 ver",
    .present = u"veo ves ve vemos veis ven", .imperfect = u"veía veías veía veíamos veíais veían",
    .preterite = u"vi viste vio vimos visteis vieron", .participle = u"visto"};
// "sé" shares nothing with sepa, hence the separate subjunctive stem. In caber the yo form quepo
// already shows the stem of quepa, so none is written there.
constexpr VerbModel Saber{.head = u"saber", .name = u"不規則動詞 saber",
    .firstPerson = u"sé", .subjunctiveStem = u"sep", .strongStem = u"sup", .futureStem = u"sabr"};
constexpr VerbModel Caber{.head = u"caber", .name = u"不規則動詞 caber",
    .firstPerson = u"quepo", .strongStem = u"cup", .futureStem = u"cabr"};
// `raises` stays unset because podamos keeps its o. The u of pudiendo is therefore written out as
// a form.
constexpr VerbModel Poder{.head = u"poder", .name = u"不規則動詞 poder", .change = OtoUE,
    .strongStem = u"pud", .futureStem = u"podr", .gerund = u"pudiendo"};
constexpr VerbModel Querer{.head = u"querer", .name = u"不規則動詞 querer", .change = EtoIE,
    .strongStem = u"quis", .futureStem = u"querr"};
constexpr VerbModel Poner{.head = u"poner", .name = u"不規則動詞 poner",
    .firstPerson = u"pongo", .strongStem = u"pus", .futureStem = u"pondr", .imperativeTu = u"pon",
    .participle = u"puesto"};
// The stem change serves tienes, tiene and tienen, while tengo, which has no diphthong, is written
// out.
constexpr VerbModel Tener{.head = u"tener", .name = u"不規則動詞 tener", .change = EtoIE,
    .firstPerson = u"tengo", .strongStem = u"tuv", .futureStem = u"tendr", .imperativeTu = u"ten"};
constexpr VerbModel Venir{.head = u"venir", .name = u"不規則動詞 venir", .change = EtoIE, .raises = true,
    .firstPerson = u"vengo", .strongStem = u"vin", .futureStem = u"vendr", .imperativeTu = u"ven"};
constexpr VerbModel Salir{.head = u"salir", .name = u"不規則動詞 salir",
    .firstPerson = u"salgo", .futureStem = u"saldr", .imperativeTu = u"sal"};
constexpr VerbModel Valer{.head = u"valer", .name = u"不規則動詞 valer",
    .firstPerson = u"valgo", .futureStem = u"valdr"};
// The strong stem is written with c, as in hice; hizo needs a z to keep the same sound before o.
constexpr VerbModel Hacer{.head = u"hacer", .name = u"不規則動詞 hacer",
    .firstPerson = u"hago", .strongStem = u"hic", .futureStem = u"har", .imperativeTu = u"haz",
    .participle = u"hecho"};
// satisfacer keeps the old f of hacer; its tú form may be satisfaz or satisface.
constexpr VerbModel Facer{.head = u"facer", .name = u"hacer 型 (satisfacer)", .shownHead = u"satisfacer",
    .firstPerson = u"fago", .strongStem = u"fic", .futureStem = u"far", .imperativeTu = u"faz",
    .participle = u"fecho", .variants = u"imp2=face", .family = u"hacer"};
// Bound to the whole word decir, so that the short tú form "di" stays with it. Its compounds go to
// `DecirDerived` or `Bendecir`, which leave that form unset (predice, bendice).
constexpr VerbModel Decir{.head = u"decir", .name = u"不規則動詞 decir", .change = EtoI, .raises = true,
    .firstPerson = u"digo", .strongStem = u"dij", .futureStem = u"dir", .imperativeTu = u"di",
    .participle = u"dicho"};
// contradecir, predecir...: as decir, but the tú form is the regular "-dice";
// the regular future and conditional (predeciré) are accepted too.
constexpr VerbModel DecirDerived{.head = u"decir", .name = u"decir 型", .change = EtoI, .raises = true,
    .firstPerson = u"digo", .strongStem = u"dij", .futureStem = u"dir", .participle = u"dicho",
    .variants = u"fut1=deciré fut2=decirás fut3=decirá fut4=deciremos fut5=deciréis fut6=decirán "
                u"cond1=deciría cond2=decirías cond3=deciría cond4=deciríamos cond5=deciríais cond6=decirían"};
// bendecir, maldecir: regular future, tú form and participle.
constexpr VerbModel Bendecir{.head = u"decir", .name = u"decir 型 (未来・過去分詞は規則形)", .change = EtoI,
    .raises = true, .firstPerson = u"digo", .strongStem = u"dij", .participle = u"decido"};
constexpr VerbModel Traer{.head = u"traer", .name = u"不規則動詞 traer",
    .firstPerson = u"traigo", .strongStem = u"traj"};
constexpr VerbModel Caer{.head = u"caer", .name = u"不規則動詞 caer", .firstPerson = u"caigo"};
// The present is whole but no past is given, so `replacesPresentAndPreterite` is false and the
// model still heads a family, "oír".
constexpr VerbModel Oir{.head = u"oír", .name = u"不規則動詞 oír", .present = u"oigo oyes oye oímos oís oyen"};
constexpr VerbModel Andar{.head = u"andar", .name = u"不規則動詞 andar", .strongStem = u"anduv"};
constexpr VerbModel Asir{.head = u"asir", .name = u"不規則動詞 asir", .firstPerson = u"asgo"};
// The head is the shared ending, not a verb: reproducir is "repro" plus ducir. `shownHead`
// supplies the real verb that `familyOf` returns, here conducir.
constexpr VerbModel Ducir{.head = u"ducir", .name = u"conducir 型 (-zc-・過去 -duje)", .shownHead = u"conducir",
    .firstPerson = u"duzco", .strongStem = u"duj"};
// The verbs built on escribir also take -scripto, as the Río de la Plata writes them.
constexpr VerbModel Scribir{.head = u"scribir", .name = u"過去分詞が不規則 (escrito)", .shownHead = u"escribir",
    .participle = u"scrito", .variants = u"pp=scripto"};
// Listed as a whole verb, so it wins over the root "*scribir" and escribir gets no -scripto
// variant. The head leaves out the first e, so that letter becomes the prefix: 8 letters less 7 is
// 1.
constexpr VerbModel Escribir{.head = u"scribir", .name = u"過去分詞が不規則 (escrito)", .shownHead = u"escribir",
    .participle = u"scrito"};
// An irregular participle does not count in `givesOwnForms`, so this model and the others that add
// nothing else belong to no family.
constexpr VerbModel Abrir{.head = u"abrir", .name = u"過去分詞が不規則 (abierto)", .participle = u"abierto"};
constexpr VerbModel Cubrir{.head = u"cubrir", .name = u"過去分詞が不規則 (cubierto)", .participle = u"cubierto"};
// Listed without an asterisk because corromper has the regular participle corrompido. As a root,
// this entry would give it "corroto".
constexpr VerbModel Romper{.head = u"romper", .name = u"過去分詞が不規則 (roto)", .participle = u"roto"};
constexpr VerbModel Imprimir{.head = u"imprimir", .name = u"過去分詞 impreso (imprimido も可)",
    .participle = u"impreso", .variants = u"pp=imprimido"};
constexpr VerbModel Volver{.head = u"volver", .name = u"o→ue・過去分詞 vuelto", .change = OtoUE,
    .participle = u"vuelto"};
constexpr VerbModel Solver{.head = u"solver", .name = u"o→ue・過去分詞 -suelto", .shownHead = u"resolver",
    .change = OtoUE, .participle = u"suelto"};
constexpr VerbModel Morir{.head = u"morir", .name = u"o→ue, o→u・過去分詞 muerto", .change = OtoUE,
    .raises = true, .participle = u"muerto"};
// sofreír ends in both freír and reír. The longer root is met first, so it gets frito here and not
// the plain participle of `Reir`.
constexpr VerbModel Freir{.head = u"freír", .name = u"e→i・過去分詞 frito (freído も可)", .change = EtoI,
    .raises = true, .participle = u"frito", .variants = u"pp=freído"};
constexpr VerbModel Reir{.head = u"reír", .name = u"e→i (reír)", .change = EtoI, .raises = true};
// proveer must be in the table: by its ending alone it would fall to `Eer` and lose provisto.
constexpr VerbModel Proveer{.head = u"proveer", .name = u"過去分詞 provisto (proveído も可)",
    .participle = u"provisto", .variants = u"pp=proveído"};
// yergo and irgo are both standard; the forms with ye- are given.
constexpr VerbModel Erguir{.head = u"erguir", .name = u"e→ie, e→i (yergo・irgo)", .change = EtoIE,
    .alsoChange = EtoI, .raises = true};
// pudrir, also written podrir: every form with u but the participle.
constexpr VerbModel Pudrir{.head = u"pudrir", .name = u"過去分詞 podrido", .participle = u"podrido"};
// yazco, yazgo and yago are all standard, and so are yace and yaz.
constexpr VerbModel Yacer{.head = u"yacer", .name = u"不規則動詞 yacer (yazco・yazgo・yago)", .insertsZ = true,
    .variants = u"pres1=yazgo pres1=yago subj1=yazga subj1=yaga subj2=yazgas subj2=yagas subj3=yazga subj3=yaga "
                u"subj4=yazgamos subj4=yagamos subj5=yazgáis subj5=yagáis subj6=yazgan subj6=yagan imp2=yaz"};
// `family` overrides the model's own head, so raer is grouped with caer and adds no family of its
// own.
constexpr VerbModel Raer{.head = u"raer", .name = u"caer 型 (raigo・rayo)", .firstPerson = u"raigo",
    .variants = u"pres1=rayo subj1=raya subj2=rayas subj3=raya subj4=rayamos subj5=rayáis subj6=rayan",
    .family = u"caer"};
// Variants are blank-separated pairs of a form's key and its spelling. A key may come more than
// once, as pres1 does for roigo and royo. Variants do not count as own forms, so roer has no
// family.
constexpr VerbModel Roer{.head = u"roer", .name = u"i→y (roo・roigo・royo)",
    .variants = u"pres1=roigo pres1=royo subj1=roiga subj1=roya subj2=roigas subj2=royas subj3=roiga "
                u"subj3=roya subj4=roigamos subj4=royamos subj5=roigáis subj5=royáis subj6=roigan subj6=royan"};

// --- Models that only change the stem; they apply to the verb itself. ---

constexpr VerbModel Regular{.head = {}, .name = u"規則動詞"};
constexpr VerbModel EIe{.head = {}, .name = u"e→ie", .change = EtoIE};
// Two changes work side by side: ie under the stress (siento), and plain i in some unstressed
// forms (sintió, sintamos).
constexpr VerbModel EIeRaising{.head = {}, .name = u"e→ie, e→i", .change = EtoIE, .raises = true};
constexpr VerbModel OUe{.head = {}, .name = u"o→ue", .change = OtoUE};
constexpr VerbModel OUeRaising{.head = {}, .name = u"o→ue, o→u", .change = OtoUE, .raises = true};
// Here the stressed and the raised vowel are the same, as in pido and pidió. Both settings are
// still needed, because the first alone speaks for the stressed forms.
constexpr VerbModel EI{.head = {}, .name = u"e→i", .change = EtoI, .raises = true};
constexpr VerbModel UUe{.head = {}, .name = u"u→ue", .change = UtoUE};
constexpr VerbModel IIe{.head = {}, .name = u"i→ie", .change = ItoIE};
constexpr VerbModel AccentI{.head = {}, .name = u"i→í", .change = WeakStressed};
// Has the same change as `AccentI`; the two differ in the name shown, so that actuar is not
// labelled i→í.
constexpr VerbModel AccentU{.head = {}, .name = u"u→ú", .change = WeakStressed};
// Verbs stressed either way by the academy's leave: the first is given.
constexpr VerbModel AccentIEither{.head = {}, .name = u"i→í (i も可)", .change = WeakStressed, .alsoChange = None};
// The reverse order of `AccentIEither`: adecuo comes first and adecúo is the accepted second form,
// whereas repatrío comes before repatrio.
constexpr VerbModel UnaccentedEither{.head = {}, .name = u"規則動詞 (ú も可)", .alsoChange = WeakStressed};
// soler: no future, conditional or imperative.
constexpr VerbModel Soler{.head = {}, .name = u"o→ue (未来・過去未来・命令形なし)", .change = OtoUE,
    .missing = u"fut cond imp"};
// placer: the literary plugo, pluguiera beside plació, placiera.
constexpr VerbModel Placer{.head = {}, .name = u"c→zc (plugo・pluguiera も可)", .insertsZ = true,
    .variants = u"pret3=plugo pret6=pluguieron ra3=pluguiera ra6=pluguieran"};
// desahuciar: a-hu is one syllable, so the i keeps no stress (desahucio).
constexpr VerbModel Desahuciar{.head = {}, .name = u"規則動詞", .diphthongOverH = true};
// desosar: the ue at the start of a syllable is written hue (deshueso).
constexpr VerbModel Desosar{.head = {}, .name = u"o→ue (deshueso)", .change = OtoUE,
    .present = u"deshueso deshuesas deshuesa desosamos desosáis deshuesan",
    .subjunctive = u"deshuese deshueses deshuese desosemos desoséis deshuesen"};
constexpr VerbModel Zc{.head = {}, .name = u"c→zc (conocer 型)", .insertsZ = true};
constexpr VerbModel Uir{.head = {}, .name = u"y の挿入 (construir 型)", .change = InsertY};
// Sets no change, like `DropI` below. leyó and tañó follow from the general spelling rules, and
// the model exists to give the group a name of its own.
constexpr VerbModel Eer{.head = {}, .name = u"i→y (leer 型)"};
constexpr VerbModel DropI{.head = {}, .name = u"i の脱落 (tañer・gruñir 型)"};

// Binds a model to the verbs that use it. Models are told apart by address, so the pointer must
// lead to the constant above and not to a copy.
struct Family {
    const VerbModel* model;
    // Verbs, blank-separated. "*root" takes every verb ending in the root.
    std::u16string_view verbs;
};

// A whole verb beats a root wherever its row stands; the order of the rows sets the order of the
// family heads. Star a root only if no unrelated verb ends in it: "*sentar" would catch the
// regular presentar. A verb listed under a model with a head must end in that head. Where a list
// runs over several literals, each but the last needs its closing blank, or two verbs would join
// into one.
constexpr Family Families[] = {
    {&Ser, u"ser"},
    {&Ir, u"ir"},
    {&Estar, u"estar"},
    {&Haber, u"haber"},
    {&Dar, u"dar"},
    {&Ver, u"ver prever entrever rever antever"},
    {&Saber, u"saber"},
    {&Caber, u"caber"},
    {&Poder, u"poder"},
    {&Querer, u"querer bienquerer malquerer"},
    {&Poner, u"*poner"},
    {&Tener, u"*tener"},
    {&Venir, u"*venir"},
    {&Salir, u"*salir"},
    {&Valer, u"*valer"},
    {&Hacer, u"*hacer"},
    {&Facer, u"*facer"},
    {&Decir, u"decir"},
    // Any other verb built on decir is one of these, never a -cir verb of the endings (conozco).
    {&DecirDerived, u"contradecir predecir desdecir interdecir antedecir *decir"},
    {&Bendecir, u"bendecir maldecir"},
    {&Traer, u"*traer"},
    {&Caer, u"*caer"},
    {&Oir, u"*oír"},
    {&Andar, u"andar desandar"},
    {&Asir, u"asir desasir"},
    {&Ducir, u"*ducir"},
    {&Escribir, u"escribir"},
    {&Scribir, u"*scribir"},
    {&Abrir, u"*abrir"},
    {&Cubrir, u"*cubrir"},
    {&Romper, u"romper"},
    {&Imprimir, u"*imprimir"},
    {&Volver, u"*volver"},
    {&Solver, u"*solver"},
    {&Morir, u"*morir"},
    {&Freir, u"*freír"},
    {&Reir, u"*reír"},
    {&Proveer, u"proveer"},
    {&Erguir, u"erguir"},
    {&Raer, u"raer"},
    {&Pudrir, u"pudrir"},
    {&Yacer, u"*yacer"},
    {&Roer, u"*roer"},

    {&EIe, u"acertar desacertar acrecentar alentar desalentar apacentar apretar arrendar asentar aserrar "
           u"atravesar aventar calentar recalentar sobrecalentar cegar cerrar encerrar comenzar recomenzar "
           u"concertar desconcertar confesar denegar desasosegar despertar desplegar desterrar emparentar "
           u"empedrar empezar encomendar enmendar ensangrentar enterrar escarmentar fregar refregar restregar "
           u"estregar gobernar helar deshelar herrar invernar manifestar mentar merendar negar renegar "
           u"nevar pensar repensar plegar replegar quebrar requebrar resquebrar recomendar regar remendar "
           u"reventar segar sembrar sentar serrar sosegar soterrar temblar retemblar tentar tropezar errar "
           u"desmembrar trasegar desenterrar abnegar desherbar salpimentar incensar subarrendar enhestar "
           u"ascender atender cerner condescender contender defender descender desatender distender encender "
           u"entender extender heder hender malentender perder tender trascender transcender verter "
           u"sobrentender sobreentender subtender desentender "
           u"cernir concernir discernir hendir"},
    {&EIeRaising, u"*sentir *ferir *vertir *gerir *mentir injerir herir malherir zaherir hervir requerir adherir "
                  u"arrepentir"},
    {&OUe, u"acordar recordar concordar discordar desacordar acostar recostar almorzar amolar apostar "
           u"*probar asolar avergonzar desvergonzar colar colgar descolgar consolar desconsolar contar "
           u"descontar recontar costar degollar mostrar demostrar denostar descornar desollar poblar despoblar "
           u"repoblar encontrar encordar engrosar esforzar forzar reforzar renovar resollar sonar resonar "
           u"consonar asonar rodar rogar soldar soltar soñar tostar trocar trastrocar tronar atronar volar "
           u"sobrevolar revolar volcar revolcar holgar agorar desolar acollar descollar amoblar moblar "
           u"emporcar mancornar entortar regoldar "
           u"*cocer doler condoler llover moler demoler morder remorder *mover oler *torcer"},
    {&Soler, u"soler"},
    {&Desosar, u"desosar"},
    {&OUeRaising, u"*dormir"},
    {&EI, u"*pedir *medir *petir *vestir *seguir *regir *legir *servir gemir rendir *teñir *ceñir *reñir "
          u"*streñir concebir derretir embestir henchir heñir desleír"},
    {&UUe, u"jugar"},
    {&IIe, u"*quirir"},
    {&AccentI, u"enviar reenviar desviar variar desvariar ampliar confiar desconfiar fiar guiar criar "
               u"malcriar espiar expiar liar desliar aliar piar enfriar resfriar vaciar desafiar esquiar "
               u"hastiar averiar contrariar ataviar extraviar descarriar amnistiar chirriar rociar porfiar "
               u"arriar ansiar estriar extasiar inventariar *grafiar aviar gloriar cariar "
               u"aislar ahijar airar desairar enraizar ahincar ahitar prohijar europeizar homogeneizar "
               u"judaizar arcaizar hebraizar amohinar prohibir cohibir descafeinar rehilar"},
    {&AccentU, u"reunir rehusar ahumar sahumar aullar maullar aunar embaular rehundir ahuchar aupar"},
    {&UnaccentedEither, u"adecuar evacuar licuar"},
    {&AccentIEither, u"repatriar expatriar"},
    // Exceptions to the endings below.
    {&Regular, u"mecer remecer"},
    {&Placer, u"placer"},
    {&Desahuciar, u"desahuciar"},
    // The Academy's own models of regular verbs with a change of spelling.
    {&Regular, u"averiguar coger cazar zurcir vencer sacar dirigir distinguir delinquir anunciar"},
    // The everyday regular verbs, so that a learner's first verbs are
    // named as regular by the table, not taken as regular for want of it.
    {&Regular, u"hablar trabajar estudiar cantar bailar comprar tomar llamar llevar dejar pasar mirar esperar "
               u"amar ayudar cambiar necesitar usar entrar viajar caminar cocinar limpiar escuchar preguntar "
               u"contestar terminar aceptar olvidar visitar ganar lavar nadar desayunar cenar preparar enseñar "
               u"regresar buscar llegar pagar tocar "
               u"comer beber aprender comprender correr vender temer deber meter prometer responder barrer "
               u"esconder "
               u"vivir subir recibir decidir permitir existir sufrir unir partir compartir cumplir asistir "
               u"insistir añadir discutir dividir"},
};

// Cuts the first word off `list` and returns it. From "ver prever" it returns "ver" and leaves "
// prever", whose blank the next call skips. An empty result means that the list is used up, which
// is what ends the constructor's loop.
std::u16string_view nextWord(std::u16string_view& list)
{
    while (!list.empty() && list.front() == u' ')
        list.remove_prefix(1);
    std::size_t end = list.find(u' ');
    std::u16string_view word = list.substr(0, end);
    // For the last word no blank is found and `end` is npos. `remove_prefix` must not go past the
    // size, so the whole rest is dropped instead.
    list.remove_prefix(end == std::u16string_view::npos ? list.size() : end);
    return word;
}

// A string counts as ending in itself. The size test comes first because the subtraction would
// wrap for a tail longer than `s`.
bool endsWith(std::u16string_view s, std::u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Infinitives spelled two ways, conjugated as the other spelling.
constexpr std::u16string_view Aliases[][2] = {
    {u"podrir", u"pudrir"},
};

} // namespace

const ModelTable& ModelTable::instance()
{
    // Built at the first call, once even if several threads arrive together. The models and lists
    // are compile-time constants, so the table can be asked for even while other static objects
    // are being set up.
    static const ModelTable table;
    return table;
}

// Works in two passes, and the order matters: `familyOf` reads `sharedWholeModels_`, which is
// complete only after the first pass over all the rows.
ModelTable::ModelTable()
{
    for (const Family& family : Families) {
        std::u16string_view list = family.verbs;
        for (std::u16string_view word = nextWord(list); !word.empty(); word = nextWord(list)) {
            bool root = word.front() == u'*';
            // A model that writes out both present and past counts as shared once it serves more
            // than its own head verb. `Ver` qualifies through prever; `Ser`, listed for ser alone,
            // does not. The search keeps one entry although entrever and the others qualify too.
            if (replacesPresentAndPreterite(*family.model) && (root || word != family.model->head) &&
                std::find(sharedWholeModels_.begin(), sharedWholeModels_.end(), family.model) == sharedWholeModels_.end())
                sharedWholeModels_.push_back(family.model);
            if (root)
                word.remove_prefix(1);
            // A model without a head covers the whole word, so `find` gets a prefix of 0 for it.
            // With a head, desandar on andar stores 5, and `find` later works out 8 - 5 = 3, the
            // length of "des".
            std::size_t head = family.model->head.empty() ? word.size() : family.model->head.size();
            Binding binding{family.model, head};
            if (root) {
                roots_.emplace(word, binding);
                longestRoot_ = std::max(longestRoot_, word.size());
            } else {
                verbs_.emplace(word, binding);
            }
        }
    }
    for (const Family& family : Families) {
        std::u16string_view head = familyOf(*family.model);
        // Several models can name one head: `Decir`, `DecirDerived` and `Bendecir` all give
        // "decir", which is kept once, at its first place.
        if (!head.empty() && std::find(families_.begin(), families_.end(), head) == families_.end())
            families_.push_back(head);
    }
}

// True when a model with a head writes forms or stems beyond a vowel change. The participle, the
// variants and the stem changes are left out on purpose of the test: abrir, roer and erguir all
// give false. `insertsZ` counts, which lets yacer in.
bool ModelTable::givesOwnForms(const VerbModel& m)
{
    return !m.head.empty() &&
           (!m.firstPerson.empty() || !m.subjunctiveStem.empty() || !m.present.empty() || !m.subjunctive.empty() ||
            !m.imperfect.empty() || !m.preterite.empty() || !m.strongStem.empty() || !m.futureStem.empty() ||
            !m.imperativeTu.empty() || !m.imperativeNosotros.empty() || !m.gerund.empty() || m.insertsZ);
}

// The past may be given as whole forms (ser) or as a strong stem (estar). Models without a head
// are excluded, so desosar, with its written present, gives false.
bool ModelTable::replacesPresentAndPreterite(const VerbModel& m)
{
    return !m.head.empty() && !m.present.empty() && (!m.preterite.empty() || !m.strongStem.empty());
}

// Returns the verb that names the model's family, or an empty view if it has none. Pass the
// table's own model, as the shared ones are recognized by address.
std::u16string_view ModelTable::familyOf(const VerbModel& m) const
{
    if (!givesOwnForms(m))
        return {};
    // A verb rewritten this far and used by no other, such as ser or haber, has nobody to form a
    // family with.
    if (replacesPresentAndPreterite(m) &&
        std::find(sharedWholeModels_.begin(), sharedWholeModels_.end(), &m) == sharedWholeModels_.end())
        return {};
    if (!m.family.empty())
        return m.family;
    return m.shownHead.empty() ? m.head : m.shownHead;
}

// Expects the infinitive spelled as in the lists, accents included: "oír" is not matched by "oir".
// An empty verb passes through all the tests and comes out as regular by default.
ModelChoice ModelTable::find(std::u16string_view verb) const
{
    using Source = ModelChoice::Source;
    for (const auto& alias : Aliases)
        if (verb == alias[0]) {
            // Looks up the other spelling from the start, so that podrir gets the model of pudrir.
            // `inflectedAs` then names the spelling to conjugate. An alias must not lead back to
            // itself, or this call would never end.
            ModelChoice choice = find(alias[1]);
            choice.inflectedAs = alias[1];
            return choice;
        }
    if (auto it = verbs_.find(verb); it != verbs_.end())
        // A model without a head changes the verb itself, prefix and all.
        return {it->second.model, verb.size() - it->second.headLength, Source::Table};
    // The longest root the verb ends in: "deshacer" in hacer, "reproducir" in ducir.
    for (std::size_t at = 0; at < verb.size(); ++at) {
        // The tail gets shorter at each step, so the first hit is the longest root. For reproducir
        // the tails of 10 and 9 letters exceed the longest root, imprimir with 8, and are skipped;
        // "ducir" is found at 5. A verb equal to the root matches at 0.
        std::u16string_view tail = verb.substr(at);
        if (tail.size() > longestRoot_)
            continue;
        if (auto it = roots_.find(tail); it != roots_.end()) {
            const Binding& b = it->second;
            // `at` counts the letters before the root and serves as the length before the head, so
            // a starred root must be spelled exactly like its model's head. Models without a head
            // give 0: consentir is changed as a whole.
            return {b.model, b.model->head.empty() ? 0 : at, Source::Table};
        }
    }

    // Endings that decide the model by themselves.
    auto vowelBefore = [&](std::size_t tailLength) {
        // The size test keeps the index in range when the verb is no longer than the tail.
        return verb.size() > tailLength && orthography::isVowel(verb[verb.size() - tailLength - 1]);
    };
    // conocer has a vowel before -cer and takes zc; ejercer has r there and goes on to the regular
    // model. mecer would be caught here, which is why the table lists it.
    if ((endsWith(verb, u"cer") || endsWith(verb, u"cir")) && vowelBefore(3))
        return {&Zc, 0, Source::Ending};
    // ü is a different character from u, so "uir" does not cover argüir and -güir needs its own
    // test. In -guir and -quir the u is normally just spelling, as in distinguir, and no y is
    // inserted.
    if (endsWith(verb, u"güir") ||
        (endsWith(verb, u"uir") && !endsWith(verb, u"guir") && !endsWith(verb, u"quir")))
        return {&Uir, 0, Source::Ending};
    // actuar becomes actúo, but the u after g or c stays unstressed, as in averiguo. Verbs in
    // -cuar that allow both are in the table.
    if (endsWith(verb, u"uar") && !endsWith(verb, u"guar") && !endsWith(verb, u"cuar"))
        return {&AccentU, 0, Source::Ending};
    if (endsWith(verb, u"eer"))
        return {&Eer, 0, Source::Ending};
    if (endsWith(verb, u"ñir") || endsWith(verb, u"ñer") || endsWith(verb, u"llir"))
        return {&DropI, 0, Source::Ending};
    // The same model as for listed regular verbs, but marked as a default: a verb found in the
    // table is known to be regular, this one is merely taken to be.
    return {&Regular, 0, Source::Default};
}

// Gives the whole verbs first, then the roots with their asterisk already removed, so entries such
// as "ducir" are endings rather than verbs. A word can come twice, as decir does, being both a
// verb and a root. Alias spellings are not included.
std::vector<std::u16string_view> ModelTable::listedVerbs() const
{
    std::vector<std::u16string_view> out;
    for (const auto& [verb, binding] : verbs_)
        out.push_back(verb);
    for (const auto& [root, binding] : roots_)
        out.push_back(root);
    return out;
}

} // namespace conjugation
