// The catalogue of the objects the game looks up (data/catalogue.txt) and its check against a
// loaded datafile.
#pragma once

#include <map>
#include <string>
#include <vector>

struct DATAFILE;

struct CatalogueEntry {
    int line = 0;
    std::string kind;
    std::string name;
    std::map<std::string, std::string> attributes;
};

enum class CatalogueStatus { ok, pending, problem };

struct CatalogueResult {
    int line = 0;
    std::string name;
    CatalogueStatus status = CatalogueStatus::ok;
    std::string message;
};

struct CatalogueReport {
    std::vector<CatalogueResult> results;
    // Lines that do not parse.
    std::vector<std::string> errors;
    // Objects of the datafile that no entry covers: a typo in a generator's names, or an
    // object nobody looks up.
    std::vector<std::string> strays;

    std::vector<std::string> messages(CatalogueStatus status) const;
};

// Reads catalogue text: per line KIND "NAME" [KEY=VALUE ...]; "#" starts a comment.
std::vector<CatalogueEntry> parseCatalogue(const std::string& text,
                                           std::vector<std::string>& errors);

// Checks every entry against the datafile: present with the right type and attributes (ok),
// not made yet (pending), or wrong (problem).
CatalogueReport checkCatalogue(const std::string& text, const DATAFILE* datafile);
