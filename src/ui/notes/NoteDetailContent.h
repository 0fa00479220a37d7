#pragma once

#include "records/CloudInteraction.h"

#include <QString>
#include <vector>

namespace ringlore {

class CloudStore;

// What the note screen shows of one interaction: whose it is, the detail rows that apply,
// and its texts. Built afresh whenever the store publishes.
struct NoteDetailContent {
    struct Row {
        QString label;
        QString value;
    };
    struct Text {
        QString text;
        bool secondary; // the source note and the no-text line are set in a quieter style
    };

    QString personName;
    std::vector<Row> rows;   // When and Type always; Number and Matched as when they apply
    std::vector<Text> texts; // summary and source note, those not empty; else the no-text line

    static NoteDetailContent of(const CloudInteraction& note, const CloudStore& store);
};

// Each word's first character upper case and the rest lower case; words are separated by
// white space, which is kept as it stands.
QString capitalizedWords(const QString& text);

} // namespace ringlore
