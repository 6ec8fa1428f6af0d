// The program's pictures: one table of every name the code loads, and the
// loader that draws a named picture crisp for the screen it is shown on.
//
// Each picture is a resource ":/images/<name>" (an SVG whose size is the
// picture's design size). Code names pictures only through `Picture`, so that
// a test can check that every one of them is in the resources.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>
#include <string_view>

namespace halvaro::widgets {

// Every picture name, grouped by where it is shown.
// X(id) names a picture by its identifier; N(id, "name") spells a name that
// is no C++ identifier.
// clang-format off
#define HALVARO_PICTURES(X, N)                                                    \
    /* main window: function buttons (normal, hover "_2", pressed "_3") */       \
    X(account) X(account_2) X(account_3)                                          \
    X(download) X(download_2) X(download_3)                                       \
    X(setting) X(setting_2) X(setting_3)                                          \
    X(printer) X(printer_2) X(printer_3)                                          \
    X(help) X(help_2) X(help_3)                                                   \
    X(about) X(about_2) X(about_3)                                                \
    N(delete_, "delete") X(delete_2) X(delete_3)                                  \
    /* main window: language button (normal, pressed, hover), link state */      \
    X(lang1) X(lang2) X(lang3)                                                    \
    X(usb_o) X(usb_x) X(ble_on) X(ble_off)                                        \
    /* main window: note panel toggle (closed, open), backgrounds */              \
    X(Tree_tit_ic01) X(Tree_tit_ic02)                                             \
    X(main_bg) X(about_bg) X(msgbox_bg) X(varnek_welcome9)                        \
    /* ECG result icons: inactive and active "_1" */                              \
    X(Wave_ic01) X(Wave_ic01_1) X(Wave_ic02) X(Wave_ic02_1)                       \
    X(Wave_ic03) X(Wave_ic03_1) X(Wave_ic04) X(Wave_ic04_1)                       \
    X(Wave_ic05) X(Wave_ic05_1) X(Wave_ic06) X(Wave_ic06_1)                       \
    /* ECG strip: zoom in, zoom out, reset (normal, "_1" hover, "_2" pressed) */  \
    X(Graph_ic01) X(Graph_ic01_1) X(Graph_ic01_2)                                 \
    X(Graph_ic02) X(Graph_ic02_1) X(Graph_ic02_2)                                 \
    X(Graph_ic03) X(Graph_ic03_1) X(Graph_ic03_2)                                 \
    /* ECG strip: paper colour button (normal, hover "1", pressed "2") */         \
    X(change_ecg_color_g) X(change_ecg_color_g1) X(change_ecg_color_g2)           \
    X(change_ecg_color_p) X(change_ecg_color_p1) X(change_ecg_color_p2)           \
    /* record trees: folders, records, tab strips */                             \
    X(folderClose) X(docGrey) X(docActive)                                        \
    X(bpOptimal) X(bpNormal) X(bpHighNormal) X(bpGrade1) X(bpGrade2) X(bpGrade3)  \
    X(bpError)                                                                    \
    X(ecg_tree_view) X(bp_tree_view)                                              \
    /* BP views: range buttons, view switches, chart backgrounds */               \
    X(icon_a1) X(icon_a2) X(icon_a3) X(icon_a4)                                   \
    X(icon_b1) X(icon_b2) X(icon_b3) X(icon_b4)                                   \
    X(icon_c1) X(icon_c2) X(icon_c3) X(icon_c4)                                   \
    X(icon_d1) X(icon_d2) X(icon_d3) X(icon_d4)                                   \
    X(bp_view1_bg) X(bp_view2_bg) X(bp_view3_bg)                                  \
    /* printouts */                                                               \
    X(logo)                                                                       \
    /* login window: add and delete user (normal, pressed "2", hover "3") */      \
    X(add_user) X(add_user2) X(add_user3)                                         \
    X(delete_user) X(delete_user2) X(delete_user3)                                \
    /* message box icons; download list row */                                   \
    X(inMain_ic_warry) X(inMain_ic_info) X(image1)
// clang-format on

enum class Picture {
#define HALVARO_PICTURE_ENUM(id) id,
#define HALVARO_PICTURE_ENUM_NAMED(id, name) id,
    HALVARO_PICTURES(HALVARO_PICTURE_ENUM, HALVARO_PICTURE_ENUM_NAMED)
#undef HALVARO_PICTURE_ENUM
#undef HALVARO_PICTURE_ENUM_NAMED
        Count
};

inline constexpr int kPictureCount = static_cast<int>(Picture::Count);

std::string_view PictureName(Picture picture);
std::optional<Picture> PictureFromName(std::string_view name);
// ":/images/<name>"
QString PictureResourcePath(std::string_view name);

// The picture's design size in pixels; an empty size when it is missing.
QSize PictureSize(Picture picture);

// The picture drawn at `size` logical pixels (its design size when `size` is
// empty) for a screen of the given device-pixel ratio: the pixmap holds
// size × ratio pixels and carries the ratio, so it paints crisp on that
// screen. A name that is not in the resources gives a null pixmap and one
// warning; nothing else happens.
QPixmap LoadPicture(Picture picture, QSize size = {}, qreal devicePixelRatio = 1.0);
QPixmap LoadPictureByName(std::string_view name, QSize size = {}, qreal devicePixelRatio = 1.0);

}  // namespace halvaro::widgets
