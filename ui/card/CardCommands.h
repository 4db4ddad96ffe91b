#pragma once

namespace ui {

class frmCard;

// The card's conjugation commands, for the frame's menu, which holds the
// card without its header (as with makeCard). Each shows one box.
void fillCardFromInfinitive(frmCard& card);
void checkCardAgainstRules(frmCard& card);
// The keyboard focus to the card's first field.
void focusCardFirstField(frmCard& card);

} // namespace ui
