// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/mapping/controlsources.h"

#include <QGroupBox>
#include <QString>

#include <array>

class CDatabase;
class QLabel;

// The main window's table of the mapping: one row per control-module source, showing its
// caption, keys, order and description, for the pressed or the released actions. The rows are
// the form's labels label_<column>_<row>, found once among the view's children.
class MappingView final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MappingView)

public:
    explicit MappingView(QWidget* parent = nullptr);

    // Fills every row from `database`: the pressed actions, or the released ones (rows of sources
    // without a released action are then empty).
    void showMapping(const CDatabase& database, bool pressed);

    // The texts a row shows for keys and descriptions: "-" for none.
    static QString keystrokeText(const CDatabase& database, int key1, int key2, int key3);

private:
    struct Row
    {
        QLabel* keymap = nullptr;
        QLabel* keystroke = nullptr;
        QLabel* function = nullptr;
        QLabel* action = nullptr;
    };

    bool findRows();

    std::array<Row, ControlSources::kEntryCount> rows;
    bool rowsFound = false;
};
