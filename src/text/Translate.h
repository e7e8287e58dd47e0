#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Varnel {

// The texts the toolkit-free core composes for the screen (readouts, the
// trouble banner) are written in English and pass through Tr. The core knows
// no catalog: the shell, which owns the toolkit's translations, installs the
// function that looks a text up, and until it does (the tests, varnel-cli,
// the simulated board) every text comes back as written. A pointer to a plain
// function keeps the core free of the toolkit and costs one indirect call.
// Tr's argument is the catalog's key, so it must be a literal the message
// extractor can see (scripts/update-pot reads Tr as it reads _).
using Translator = std::string (*)(const char* english);

void SetTranslator(Translator translator);  // nullptr: English again
std::string Tr(const char* english);

// Marks a text kept as it is and translated later, by Tr where it is shown
// (a table's entry, a state's name): the extractor reads TrKey as it reads Tr.
constexpr const char* TrKey(const char* english) {
    return english;
}

// For a text kept in a constant, where the extractor cannot see it: the
// constant is checked against the literal handed to Tr.
constexpr bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// `pattern` with each "%s" in turn replaced by the next of `values`, by plain
// replacement: a translated pattern is never handed to printf, so a catalog
// whose text lost or gained a placeholder can garble a line, never the memory.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace Varnel
