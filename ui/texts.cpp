/*
 * Joins a fixed table of lines into the help text, adding the line breaks in one place instead of
 * in the lines themselves.
 */
#include "texts.h"

#include <array>
#include <string_view>

namespace {

// Adjacent literals with no comma between them form one line. A lost comma would merge two lines
// and leave an empty entry at the end, since the size is fixed at 14.
constexpr std::array<std::u16string_view, 14> kHelpLines = {
    u"说明：",
    u"    本工具适用于蒙古文WPS Office2002格式已损文件的内容提取。",
    u"    使用本工具前，请先尝试使用金山WPS "
    u"Office2002修复工具(WpsFix.exe)"
    u"来修复已损文件，如果修复失败请使用该工具来修复已损文件。如果两者均失败，请按照金山WPS "
    u"Office2002修复工具的说明来寻求技术支持。",
    u"    "
    u"默认情况将会在已损文件所在的目录下生成新的文本文件：XXX.txt。(XXX表示已损文件名称)"
    u"，否则会在您指定的目标路径中生成新的文本文件。",
    u"",
    u"提取格式：",
    u"    1、按照蒙古文WPS Office2002格式提取文本内容:",
    u"          正常的或有些损坏的蒙古文WPS Office2002有文本开始和结束信息，此工作方式就是依据这些信息来提取文本内容。",
    u"    2、字符集编码范围提取(蒙科立编码和ASCII码):",
    u"          不管它的格式如何，直接由蒙科立编码范围和ASCII码范围来提取文本内容。",
    u"",
    u"注意：",
    u"    本程序只提供提取已损蒙古文WPS Office2002文件文本内容的功能，不包括对编排格式的提取。",
    u"    若您使用“蒙科立WPS Office "
    u"2002通用格式”工作方式提取文件内容失败或工具出错现象，请选用“字符集范围”工作方式来提取。",
};

}  // namespace

std::u16string HelpText() {
    std::u16string text;
    for (std::size_t i = 0; i < kHelpLines.size(); ++i) {
        if (i > 0) text += u"\r\n";  // none after the last line
        text += kHelpLines[i];
    }
    return text;
}
