// The program's dialog templates: every control inside its dialog, and the controls the procedures
// address present with the kind of control they expect.
#include <gtest/gtest.h>

#include <set>

#include "resources/dialog_ids.h"
#include "resources/resources.h"

namespace {

struct NamedTemplate {
    const char* name;
    const DialogTemplate* dialog;
};

const NamedTemplate kTemplates[] = {
    {"DLGCLIPBOX", &kClipBoxDialog}, {"RESIZEDLG", &kResizeDialog}, {"SSOPTIONS", &kOptionsDialog},
    {"GAMMAADJUST", &kAdjustDialog}, {"100", &kAboutDialog},
};

const DialogItemTemplate* FindItem(const DialogTemplate& dialog, int id) {
    for (int i = 0; i < dialog.itemCount; ++i)
        if (dialog.items[i].id == id) return &dialog.items[i];
    return nullptr;
}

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
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(testing::Message() << c.dialog->caption << " id " << c.id);
        const DialogItemTemplate* item = FindItem(*c.dialog, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->className, c.className);
        EXPECT_EQ(item->style & 0x0F, c.kind);
    }
}

}  // namespace
