#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VerbModel.h"

namespace conjugation {

// Which model a verb follows, and where its head starts.
struct ModelChoice {
    enum class Source { Table, Ending, Default };
    const VerbModel* model = nullptr;
    // Letters before the head: "man" in mantener. The whole verb for a
    // model without a head.
    std::size_t prefixLength = 0;
    Source source = Source::Default;
    // The spelling conjugated when it is not the verb's own (podrir: pudrir).
    std::u16string_view inflectedAs = {};
};

// The project's own grammar of Spanish verbs: heads with the verbs built on
// them, verbs grouped by the change of their stem, and the endings that
// decide a model by themselves (-ducir, -uir, vowel + -cer/-cir, -uar...).
// Any other verb is regular.
class ModelTable {
public:
    static const ModelTable& instance();

    // `infinitive`: lower case, without the reflexive -se.
    ModelChoice find(std::u16string_view infinitive) const;

    // Every verb and root the table names: for tests.
    std::vector<std::u16string_view> listedVerbs() const;

    // Whether a model gives forms of its own beyond a stem change and the
    // participle: a head with its family (tener: tengo, tuve, tendré).
    static bool givesOwnForms(const VerbModel& model);
    // Whether a model replaces both the present and the preterite of its
    // head (ser, ir, estar, haber, dar, ver).
    static bool replacesPresentAndPreterite(const VerbModel& model);
    // The head verb naming the family a model's verbs belong to ("tener",
    // "hacer" for satisfacer, "conducir"); empty for a model that gives no
    // forms of its own, and for a model replacing the present and the
    // preterite of a single verb (ser: there is no family beside the verb).
    std::u16string_view familyOf(const VerbModel& model) const;
    // Those heads, each once, in the table's order.
    const std::vector<std::u16string_view>& families() const { return families_; }

private:
    ModelTable();

    struct Binding {
        const VerbModel* model;
        std::size_t headLength; // letters of the head at the end of the verb
    };
    std::unordered_map<std::u16string_view, Binding> verbs_;
    // Roots every verb ending in which is built on: "poner", "ducir".
    std::unordered_map<std::u16string_view, Binding> roots_;
    std::size_t longestRoot_ = 0;
    std::vector<std::u16string_view> families_;
    // Models replacing the present and the preterite that have derived verbs (prever).
    std::vector<const VerbModel*> sharedWholeModels_;
};

} // namespace conjugation
