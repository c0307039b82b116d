// What the window tests see of the game from outside it. A component of the window test scene:
// a button's click binding calls OnClick, which puts a new text into a label and logs the click
// (the test script waits for that line). And, only when the environment variable
// SORVANE_WINDOW_TEST_BOARD names a file, a report of the screen and the match board, written
// to that file whenever it changes, so that a test taps real groups and waits for the board to
// come to rest instead of reading it off screenshots. Without the variable nothing is reported.
//
// The report, one "key value..." line each:
//   scene lobby|match|none   fade 0|1   windows N (open windows: the message box)
//   combo N   score N   time S (whole seconds left)   talk 0|1 (a character talks)   bombs N
//   quiz 0|1 (the quiz board is down or sliding)   answerable 0|1 (down, taking an answer)
//   rest 1 | rest 0 WHY      settled N (times the board has come to rest)
// and, while the board is at rest, "board W H", one "row" line of cell letters per row from
// the top (B G O P R Y fruit, S stone, * bomb) and one "group COLUMN ROW SIZE X Y" line per
// group a tap would pop (X Y: where to tap it, reference pixels from the top left). At rest:
// the match has started and is not over, every cell holds a block standing in its cell, and no
// quiz, character talk, popup, window or fade is up; a tap then reaches the board.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

class Text;

class WindowTestProbe : public Component {
public:
    Handle<Text> label;
    std::string clickedText = "눌렀어요!";
    int clicks = 0;

    void OnClick();

    // The variable that switches the report on: the path of the file it is written to.
    static constexpr const char* BoardReportVariable = "SORVANE_WINDOW_TEST_BOARD";
};

} // namespace Kavro
