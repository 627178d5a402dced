/*
 * A text field takes the text whole, so reading never fails.
 */
#include "core/field_table.hpp"

bool fieldFromText(const std::string& text, std::string& field) {
    field = text;
    return true;
}
