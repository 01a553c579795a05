// The program's dialog templates: every control inside its dialog, and the controls the procedures
// address present with the kind of control they expect.
#include <gtest/gtest.h>

#include <set>

#include "dialogs/file_dialog_rules.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"

namespace {

// A label used only in failure traces, paired with the template it names.
struct NamedTemplate {
    const char* name;
    const DialogTemplate* dialog;
};

const NamedTemplate kTemplates[] = {
    {"DLGCLIPBOX", &kClipBoxDialog}, {"RESIZEDLG", &kResizeDialog}, {"SSOPTIONS", &kOptionsDialog},
    {"GAMMAADJUST", &kAdjustDialog}, {"100", &kAboutDialog}, {"DLGOPENBOX", &kOpenBoxDialog},
};

// Returns the first item with that id, or nullptr. A duplicate id would hide behind the first,
// which is why the next test requires distinct ids.
const DialogItemTemplate* FindItem(const DialogTemplate& dialog, int id) {
    for (int i = 0; i < dialog.itemCount; ++i)
        if (dialog.items[i].id == id) return &dialog.items[i];
    return nullptr;
}

// Every item's rectangle must lie within the dialog's cx by cy, measured from 0,0. Ids must
// differ, except -1, which any number of items may share.
TEST(DialogTemplates, ControlsLieInsideTheirDialogWithDistinctIds) {
    for (const NamedTemplate& t : kTemplates) {
        SCOPED_TRACE(t.name);
        std::set<int> ids;
        for (int i = 0; i < t.dialog->itemCount; ++i) {
            const DialogItemTemplate& item = t.dialog->items[i];
            SCOPED_TRACE(item.text);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            EXPECT_LE(item.x + item.cx, t.dialog->cx);
            EXPECT_LE(item.y + item.cy, t.dialog->cy);
            if (item.id != -1) {
                EXPECT_TRUE(ids.insert(item.id).second) << "id " << item.id << " twice";
            }
        }
    }
}

// Each control a dialog procedure addresses must exist in its template with the expected window
// class and low style bits.
TEST(DialogTemplates, ControlsTheProceduresAddress) {
    struct Control {
        const DialogTemplate* dialog;
        int id;
        const char* className;
        DWORD kind;  // the low style bits: button kind or static kind; edits 0
    };
    const Control controls[] = {
        {&kClipBoxDialog, IDC_CLIP_X, "EDIT", 0},
        {&kClipBoxDialog, IDC_CLIP_Y, "EDIT", 0},
        {&kClipBoxDialog, IDC_CLIP_WIDTH, "EDIT", 0},
        {&kClipBoxDialog, IDC_CLIP_HEIGHT, "EDIT", 0},
        {&kClipBoxDialog, IDOK, "BUTTON", BS_DEFPUSHBUTTON},
        {&kClipBoxDialog, IDCANCEL, "BUTTON", BS_PUSHBUTTON},
        {&kClipBoxDialog, IDC_CLIP_TRIM, "BUTTON", BS_PUSHBUTTON},
        {&kResizeDialog, IDC_SCALE_FACTOR, "EDIT", 0},
        {&kResizeDialog, IDC_RESIZE_WIDTH, "EDIT", 0},
        {&kResizeDialog, IDC_RESIZE_HEIGHT, "EDIT", 0},
        {&kResizeDialog, IDC_RESIZE_TO_SCALE, "BUTTON", BS_CHECKBOX},
        {&kResizeDialog, IDC_NO_DITHER, "BUTTON", BS_AUTORADIOBUTTON},
        {&kResizeDialog, IDC_VGA_DITHER, "BUTTON", BS_AUTORADIOBUTTON},
        {&kResizeDialog, IDC_BW_DITHER, "BUTTON", BS_AUTORADIOBUTTON},
        {&kResizeDialog, IDOK, "BUTTON", BS_DEFPUSHBUTTON},
        {&kOptionsDialog, IDC_LABEL_ATTRIBUTES, "BUTTON", BS_AUTOCHECKBOX},
        {&kOptionsDialog, IDC_LIST_OPEN_LOOP, "BUTTON", BS_AUTOCHECKBOX},
        {&kOptionsDialog, IDC_AUTO_RESIZE, "BUTTON", BS_AUTOCHECKBOX},
        {&kOptionsDialog, IDC_DELAY_SECONDS, "EDIT", 0},
        {&kOptionsDialog, IDOK, "BUTTON", BS_DEFPUSHBUTTON},
        {&kAdjustDialog, IDC_GAMMA_ADJUST, "EDIT", 0},
        {&kAdjustDialog, IDC_SCREEN_GAMMA, "EDIT", 0},
        {&kAdjustDialog, IDC_RED, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_GREEN, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_BLUE, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_DITHER_FRAME, "STATIC", SS_BLACKFRAME},
        {&kAdjustDialog, IDC_COMP_DITHER, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_SHADOW_DITHER, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_SPECIAL_PALETTE, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_ALT_PALETTE, "BUTTON", BS_AUTOCHECKBOX},
        {&kAdjustDialog, IDC_WIN_VGA_DITHER, "BUTTON", BS_CHECKBOX},
        {&kAdjustDialog, IDOK, "BUTTON", BS_DEFPUSHBUTTON},
        {&kAboutDialog, IDOK, "BUTTON", BS_DEFPUSHBUTTON},
        {&kOpenBoxDialog, IDC_FILE_NAME, "EDIT", 0},
        {&kOpenBoxDialog, IDC_DIR_NAME, "STATIC", SS_LEFT},
        {&kOpenBoxDialog, IDC_FILE_LIST, "LISTBOX", LBS_NOTIFY | LBS_SORT},
        {&kOpenBoxDialog, IDC_DIR_LIST, "LISTBOX", LBS_NOTIFY | LBS_SORT},
        {&kOpenBoxDialog, IDOK, "BUTTON", BS_DEFPUSHBUTTON},
        {&kOpenBoxDialog, IDCANCEL, "BUTTON", BS_PUSHBUTTON},
        {&kOpenBoxDialog, IDC_FORMAT_MORE, "BUTTON", BS_PUSHBUTTON},
        {&kOpenBoxDialog, FormatControlId(kFormatInterlace), "BUTTON", BS_AUTOCHECKBOX},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(testing::Message() << c.dialog->caption << " id " << c.id);
        const DialogItemTemplate* item = FindItem(*c.dialog, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->className, c.className);
        // The low four bits hold the button or static kind, so BS_DEFPUSHBUTTON and BS_PUSHBUTTON
        // tell apart. The list boxes' LBS_NOTIFY | LBS_SORT is 1 | 2 = 3, which also fits there.
        EXPECT_EQ(item->style & 0x0F, c.kind);
    }
}

// Every format control exists as an automatic radio button and lies outside the narrow dialog, whose corner
// is marker 108's; the wide dialog's corner, marker 107's, is the template's own.
TEST(DialogTemplates, TheFileDialogsFormatPartLiesOutsideItsNarrowForm) {
    // Two marker items: the narrow one bounds the small form of the file dialog, and the wide one
    // must end exactly at the template's own size.
    const DialogItemTemplate* narrow = FindItem(kOpenBoxDialog, IDC_NARROW_CORNER);
    const DialogItemTemplate* wide = FindItem(kOpenBoxDialog, IDC_WIDE_CORNER);
    ASSERT_TRUE(narrow && wide);
    EXPECT_EQ(wide->x + wide->cx, kOpenBoxDialog.cx);
    EXPECT_EQ(wide->y + wide->cy, kOpenBoxDialog.cy);
    const int right = narrow->x + narrow->cx, bottom = narrow->y + narrow->cy;
    // Walks the format bits 1, 2, 4 and so on up to kFormatPcx. The interlace bit is among them
    // but is a check box, so its kind is not checked here.
    for (uint16_t bit = 1; bit <= kFormatPcx; bit = uint16_t(bit << 1)) {
        SCOPED_TRACE(testing::Message() << "format bit " << bit);
        const DialogItemTemplate* item = FindItem(kOpenBoxDialog, FormatControlId(bit));
        ASSERT_NE(item, nullptr);
        if (bit != kFormatInterlace) {
            EXPECT_EQ(item->style & 0x0F, DWORD(BS_AUTORADIOBUTTON));
        }
        // Outside means wholly right of or wholly below the narrow corner's bottom-right.
        EXPECT_TRUE(item->x >= right || item->y >= bottom);
    }
    for (int i = 0; i < kOpenBoxDialog.itemCount; ++i) {
        const DialogItemTemplate& item = kOpenBoxDialog.items[i];
        // Ids whose top four bits are all set count as format controls, as do the wide marker and
        // black frames. -1 is excluded because, as an int, it has every bit set and would match
        // 0xF000. Every other item must lie inside the narrow form.
        bool formatPart = (item.id != -1 && (item.id & 0xF000) == 0xF000) || item.id == IDC_WIDE_CORNER || item.style == SS_BLACKFRAME;
        if (formatPart) continue;
        EXPECT_TRUE(item.x + item.cx <= right && item.y + item.cy <= bottom) << item.text << " " << item.id;
    }
}

}  // namespace
