// The texts that the job shows the user, exactly as they must appear.
#pragma once

#include <string_view>

namespace qandor {

namespace messages {
inline constexpr std::u16string_view kNoSource = u"请选择一个源文件!";
inline constexpr std::u16string_view kCannotOpenSource = u"无法打开源文件 ";  // + source path
inline constexpr std::u16string_view kNoTarget = u"请选择一个目标文件名!";
inline constexpr std::u16string_view kSameFile = u"源文件和目标文件不能相同!";
inline constexpr std::u16string_view kCannotOpenTarget = u"无法打开目标文件";                // + target path
inline constexpr std::u16string_view kCannotWriteTarget = u"无法写入目标文件";               // + target path
inline constexpr std::u16string_view kSuccess = u"提取成功!\r\n\r\n文本文件存放路径：\r\n";  // + target path
}  // namespace messages

}  // namespace qandor
