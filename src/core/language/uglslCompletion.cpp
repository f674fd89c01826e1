// The completion catalogue: for one shader stage, the items the editor's popup offers, in five groups
// (keywords, constants, types, variables, functions), each sorted by name.
#include "core/language/uAttributeMarkup.h"
#include "core/language/uNumberFormat.h"
#include "core/language/uglslData.h"

#include <cmath>

namespace {

// The stored value is a double whatever the type, so the type name picks the form: int goes
// through the rounding integer formatter, bool becomes a word, and other types keep a fraction.
std::string ConstantValueText(const TglslConstant& constant, const TSynHighlighterGLSL& h)
{
    if (constant.TypeName == "int")
        return AttributeMarkup(h.NumberAttri()) + FormatRoundedInteger(constant.Value);
    // The tolerance treats a tiny rounding remainder as zero: 0 or 1e-13 gives "false", 1 gives
    // "true".
    if (constant.TypeName == "bool")
        return AttributeMarkup(h.QualiAttri()) + (std::fabs(constant.Value) <= 1e-12 ? "false" : "true");
    return AttributeMarkup(h.NumberAttri()) + FormatRounded(constant.Value, 5);
}

} // namespace

// Not const, because each group is sorted in place in the database itself. The descriptions are
// pointers into the string table's slots, so they must not be used after those slots are freed;
// null means no text.
void TglslData::BuildCompletionLists(std::vector<std::string>& displayList,
                                     std::vector<std::string>& insertList, TShaderStage stage,
                                     std::vector<const std::string*>& descriptionList)
{
    displayList.clear();
    insertList.clear();
    descriptionList.clear();
    const TSynHighlighterGLSL& h = *m_highlighter;
    const std::string quali = AttributeMarkup(h.QualiAttri());
    const std::string type = AttributeMarkup(h.TypeAttri());
    const std::string constName = AttributeMarkup(h.ConstAttri());
    const std::string symbol = AttributeMarkup(h.SymbolAttri());
    const std::string identifier = AttributeMarkup(h.IdentifierAttri());
    const std::string var = AttributeMarkup(h.VarAttri());
    const std::string func = AttributeMarkup(h.FuncAttri());

    // The one place that appends, so index i stands for the same item in all three lists.
    auto add = [&](std::string display, const std::string& insert, const std::string* description) {
        displayList.push_back(std::move(display));
        insertList.push_back(insert);
        descriptionList.push_back(description);
    };

    Keywords.Sort();
    for (const std::string& keyword : Keywords.Words)
        add(quali + keyword, keyword, nullptr);

    // The new order stays in the database and is the order the next save writes.
    Constants.Sort();
    for (const auto& c : Constants)
        add(quali + "const " + type + c->TypeName + " " + constName + c->Name + symbol + " = " +
                ConstantValueText(*c, h),
            c->Name, Strings.TextRef(c->DescriptionNumber));

    Types.Sort();
    for (const auto& t : Types)
        add(type + t->Name + (t->IsStruct ? identifier + " [struct]" : std::string()), t->Name,
            Strings.TextRef(t->DescriptionNumber));

    Variables.Sort();
    // Without a stage, the popup is left with keywords, constants and types; the sort above still
    // runs.
    if (stage != ssNone) {
        for (const auto& v : Variables) {
            // Stages of 5 (vertex and geometry) tested for stage 1 gives 5 & 2 = 0, so the
            // variable is skipped.
            if (!HasStage(v->Stages, stage))
                continue;
            std::string display = quali + (v->Uniform ? "uniform " : "") + QualifierWord(v->Qualifier) + " " +
                                  type + v->TypeName + " " + var + v->Name;
            if (v->IsArray)
                display += symbol + "[" + constName + v->ArraySize + symbol + "]";
            add(std::move(display), v->Name, Strings.TextRef(v->DescriptionNumber));
        }
    }

    Functions.Sort();
    if (stage != ssNone) {
        for (const auto& f : Functions) {
            if (!HasStage(f->Stages, stage))
                continue;
            std::string display;
            // A function without overloads still gets an entry. Padding to five columns lines up
            // short return types: "void" becomes " void", while "float" already fits.
            if (f->Count() == 0) {
                display = type + PadLeft("void", ' ', 5) + " " + func + f->Name + symbol + "()";
            } else {
                // The first overload speaks for the whole function, which therefore appears once
                // however many overloads it has.
                const TglslOverload& first = *f->Item(0);
                display = type + PadLeft(first.ReturnType, ' ', 5) + " " + func + f->Name + symbol + "(";
                bool firstParameter = true;
                for (const auto& p : first.Items) {
                    if (!firstParameter)
                        display += symbol + ", ";
                    // "in" is the default direction and is left out; "out" and "inout" are spelled
                    // out.
                    if (p->Qualifier != TglslQualifier::In)
                        display += quali + QualifierWord(p->Qualifier) + " ";
                    display += type + p->TypeName + " " + identifier + p->Name;
                    firstParameter = false;
                }
                display += symbol + ")";
            }
            add(std::move(display), f->Name, Strings.TextRef(f->DescriptionNumber));
        }
    }
}
