// Control ids of the program's dialogs: the numbers of the dialog templates.
#pragma once

// "Clipbox"
constexpr int IDC_CLIP_X = 109;
constexpr int IDC_CLIP_Y = 110;
constexpr int IDC_CLIP_WIDTH = 111;
constexpr int IDC_CLIP_HEIGHT = 112;
constexpr int IDC_CLIP_TRIM = 113;

// "Resize"
constexpr int IDC_RESIZE_TO_SCALE = 114;
constexpr int IDC_RESIZE_WIDTH = 115;
constexpr int IDC_RESIZE_HEIGHT = 116;
constexpr int IDC_NO_DITHER = 117;
constexpr int IDC_VGA_DITHER = 118;
constexpr int IDC_BW_DITHER = 119;
constexpr int IDC_SCALE_FACTOR = 120;

// "Extended Options"
constexpr int IDC_DELAY_SECONDS = 121;
constexpr int IDC_AUTO_RESIZE = 122;
constexpr int IDC_LIST_OPEN_LOOP = 135;
constexpr int IDC_LABEL_ATTRIBUTES = 136;

// "Image Adjustment"
constexpr int IDC_GAMMA_ADJUST = 123;
constexpr int IDC_RED = 124;
constexpr int IDC_GREEN = 125;
constexpr int IDC_BLUE = 126;
constexpr int IDC_SCREEN_GAMMA = 127;
constexpr int IDC_COMP_DITHER = 129;
constexpr int IDC_SPECIAL_PALETTE = 130;
constexpr int IDC_DITHER_FRAME = 131;
constexpr int IDC_ALT_PALETTE = 132;
constexpr int IDC_WIN_VGA_DITHER = 133;
constexpr int IDC_SHADOW_DITHER = 134;

// The about box's template number.
constexpr int IDD_ABOUT = 100;

// "File Open" (template DLGOPENBOX); the format controls are 0xF000 + their SaveFormatFlags bit.
constexpr int IDC_FILE_NAME = 101;
constexpr int IDC_FILE_LIST = 102;
constexpr int IDC_DIR_LIST = 103;
constexpr int IDC_DIR_NAME = 104;
constexpr int IDC_FORMAT_MORE = 106;
constexpr int IDC_WIDE_CORNER = 107;
constexpr int IDC_NARROW_CORNER = 108;
