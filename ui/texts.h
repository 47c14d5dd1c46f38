// The texts that the dialog program shows of its own, exactly as they must appear.
// The job's messages, which the command line shows too, are in job/include/qandor/messages.h;
// the labels of the dialogs, in res/qandor.rc.
#pragma once

#include <string>

// What the result box shows until the first extraction replaces it.
std::u16string HelpText();

namespace texts {

// The source chosen with "..." has no name that a target can be made from.
inline constexpr char16_t kWrongSource[] = u"错误：您选择的文件不正确，\n请选择蒙科立WPS2002的文件!";

// The two file dialogs: their titles and file types, and the type both offer second.
inline constexpr char16_t kSourceDialogTitle[] = u"选择待转换文件";
inline constexpr char16_t kSourceFiles[] = u"WPS Files (*.WPS)";
inline constexpr char16_t kSourcePattern[] = u"*.WPS";
inline constexpr char16_t kTargetDialogTitle[] = u"选择目标文件";
inline constexpr char16_t kTargetFiles[] = u"Text Files (*.txt)";
inline constexpr char16_t kTargetPattern[] = u"*.txt";
inline constexpr char16_t kAllFiles[] = u"All Files (*.*)";
inline constexpr char16_t kAllPattern[] = u"*.*";
inline constexpr char16_t kDefaultExtension[] = u"txt";

}  // namespace texts
