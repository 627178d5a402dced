// Tables of key, field and format: how a record's fields are read from and written as text.
#pragma once

#include "core/attribute_list.hpp"
#include "core/text_number.hpp"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What became of a text offered for a key.
enum class FieldRead { taken, unknownKey, badValue };

// A number through numberFromText, unchanged when the text does not parse; a text whole.
template <typename T> [[nodiscard]] bool fieldFromText(const std::string& text, T& field) {
    return numberFromText(text, field);
}
[[nodiscard]] bool fieldFromText(const std::string& text, std::string& field);

// The text of a value as a fresh stream writes it: bools as 0 or 1, floats with six
// significant digits.
template <typename T> std::string textOf(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

template <typename Record> class FieldTable {
public:
    // Writes the field's value onto the stream, without key or line end.
    using Writer = std::function<void(std::ostream&, const Record&)>;
    // Takes the text into the record; false, with the record unchanged, when it does not parse.
    using Reader = std::function<bool(Record&, const std::string&)>;

    struct Field {
        // A member of the record or of a base class of it, read through fieldFromText and
        // written as a stream writes it.
        template <typename T, typename Owner>
        Field(std::string key, T Owner::*member)
            : Field(std::move(key), member,
                    [](std::ostream& out, const T& value) { out << value; }) {}
        // A member written through format(out, value) instead.
        template <typename T, typename Owner, typename Format>
        Field(std::string key, T Owner::*member, Format format)
            : key(std::move(key)), write([member, format](std::ostream& out, const Record& record) {
                  format(out, static_cast<const Owner&>(record).*member);
              }),
              read([member](Record& record, const std::string& text) {
                  return fieldFromText(text, static_cast<Owner&>(record).*member);
              }) {
            static_assert(std::is_base_of_v<Owner, Record>, "the member is not the record's");
        }
        // Anything else; an empty writer or reader makes a key that is only read or only written.
        Field(std::string key, Writer write, Reader read = nullptr)
            : key(std::move(key)), write(std::move(write)), read(std::move(read)) {}

        std::string key;
        Writer write;
        Reader read;
    };

    FieldTable(std::initializer_list<Field> fields) : fields(fields) {}
    // The fields of a base class's table, then these; one given here with a key of the
    // base's takes that field's place.
    template <typename Base>
    FieldTable(const FieldTable<Base>& base, std::initializer_list<Field> own) {
        static_assert(std::is_base_of_v<Base, Record>, "the table is not of a base class");
        for (const auto& field : base.all())
            fields.emplace_back(field.key, field.write ? Writer(field.write) : Writer(),
                                field.read ? Reader(field.read) : Reader());
        for (const Field& field : own) {
            auto same = std::find_if(fields.begin(), fields.end(),
                                     [&field](const Field& old) { return old.key == field.key; });
            if (same != fields.end())
                *same = field;
            else
                fields.push_back(field);
        }
    }

    const std::vector<Field>& all() const { return fields; }

    // Takes every value whose key the table reads; other keys, and values that do not parse,
    // leave the record as it was.
    void read(Record& record, const AttributeMap& values) const {
        for (const Field& field : fields) {
            const auto found = values.find(field.key);
            if (field.read && found != values.end())
                field.read(record, found->second);
        }
    }

    [[nodiscard]] FieldRead read(Record& record, const std::string& key,
                                 const std::string& text) const {
        const Field* field = find(key, &Field::read);
        if (!field)
            return FieldRead::unknownKey;
        return field->read(record, text) ? FieldRead::taken : FieldRead::badValue;
    }

    // The value's text; nothing for a key the table does not write.
    [[nodiscard]] std::optional<std::string> text(const Record& record,
                                                  const std::string& key) const {
        const Field* field = find(key, &Field::write);
        if (!field)
            return std::nullopt;
        return textOf(Written{*field, record});
    }

    // Every written field as key and text, in table order.
    std::vector<std::pair<std::string, std::string>> entries(const Record& record) const {
        std::vector<std::pair<std::string, std::string>> all;
        for (const Field& field : fields)
            if (field.write)
                all.emplace_back(field.key, textOf(Written{field, record}));
        return all;
    }

    // "key=value\n" for every written field, in table order, in the stream's own locale.
    void writeLines(std::ostream& out, const Record& record) const {
        for (const Field& field : fields) {
            if (!field.write)
                continue;
            out << field.key << '=';
            field.write(out, record);
            out << '\n';
        }
    }

private:
    // One field of one record, streamed as the field writes it.
    struct Written {
        const Field& field;
        const Record& record;
        friend std::ostream& operator<<(std::ostream& out, const Written& written) {
            written.field.write(out, written.record);
            return out;
        }
    };

    template <typename Part> const Field* find(const std::string& key, Part Field::*part) const {
        for (const Field& field : fields)
            if (field.key == key && field.*part)
                return &field;
        return nullptr;
    }

    std::vector<Field> fields;
};
