#pragma once

// Office-like screens for the text index's benchmarks: windows with a title bar and lines of
// Chinese and English text, light or dark, drawn with QPainter onto a BGRX QImage, and the
// words each screen shows. A seed gives the same screens in every run. Needs a
// QGuiApplication (the offscreen platform will do) and a CJK font (fonts-noto-cjk).

#include "engine/Frame.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline const std::vector<std::string>& chineseWords()
{
    static const std::vector<std::string> words = {
        "发票", "客户", "项目", "报告", "合同", "付款", "会议",   "销售", "订单", "邮件",
        "财务", "预算", "审批", "文件", "系统", "数据", "服务器", "错误", "用户", "密码",
        "季度", "计划", "部门", "经理", "日期", "金额", "地址",   "电话", "产品", "库存",
    };
    return words;
}

inline const std::vector<std::string>& englishWords()
{
    static const std::vector<std::string> words = {
        "invoice",  "customer", "project",  "report",  "contract", "payment",  "meeting",
        "sales",    "order",    "email",    "finance", "budget",   "approve",  "document",
        "system",   "database", "server",   "error",   "account",  "password", "quarter",
        "planning", "manager",  "delivery", "amount",  "address",  "product",  "warehouse",
    };
    return words;
}

struct TextWindow
{
    int x = 0;
    int y = 0;
    int width = 600;
    int height = 400;
    int pixelSize = 14;
    bool dark = false;
    unsigned seed = 1; // picks the title and the lines
    // Lines as a letter or a form has them: Chinese words and numbers mixed, with punctuation.
    bool sentences = false;
};

struct DrawnScreen
{
    QImage image; // Format_RGB32: bytes B, G, R, 255
    std::vector<std::string> words;

    engine::FrameView view()
    {
        return { image.bits(),
                 image.width(),
                 image.height(),
                 static_cast<std::size_t>(image.bytesPerLine()) };
    }
};

// One line: a few Chinese words run together, then English words and a number.
inline std::string textLine(std::mt19937& random, std::vector<std::string>& words)
{
    const auto& zh = chineseWords();
    const auto& en = englishWords();
    std::string line;
    const int zhCount = 2 + static_cast<int>(random() % 3);
    for (int i = 0; i < zhCount; ++i) {
        const std::string& w = zh[random() % zh.size()];
        line += w;
        words.push_back(w);
    }
    line += "：";
    const int enCount = 2 + static_cast<int>(random() % 3);
    for (int i = 0; i < enCount; ++i) {
        const std::string& w = en[random() % en.size()];
        line += " " + w;
        words.push_back(w);
    }
    const std::string number = std::to_string(1000 + random() % 9000);
    line += " " + number;
    words.push_back(number);
    return line;
}

// One sentence-like line: "本月发票 4711 已审批，请查收" — words and a number in Chinese text.
inline std::string sentenceLine(std::mt19937& random, std::vector<std::string>& words)
{
    const auto& zh = chineseWords();
    const auto pick = [&] {
        const std::string& w = zh[random() % zh.size()];
        words.push_back(w);
        return w;
    };
    std::string line = "本月" + pick() + pick();
    const std::string number = std::to_string(1000 + random() % 9000);
    words.push_back(number);
    line += " " + number + " 已" + pick() + "，请" + pick() + "查收";
    return line;
}

inline void drawWindow(QPainter& painter, const TextWindow& window, std::vector<std::string>& words)
{
    const QColor background = window.dark ? QColor(30, 32, 36) : QColor(250, 250, 250);
    const QColor text = window.dark ? QColor(220, 220, 220) : QColor(20, 20, 20);
    const QColor title = window.dark ? QColor(50, 54, 60) : QColor(225, 228, 235);
    painter.fillRect(window.x, window.y, window.width, window.height, background);
    painter.fillRect(window.x, window.y, window.width, 28, title);
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(window.x, window.y, window.width - 1, window.height - 1);

    QFont font("Noto Sans CJK SC");
    font.setPixelSize(window.pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    painter.setFont(font);
    painter.setPen(text);
    std::mt19937 random(window.seed);
    const QFontMetrics metrics(font);
    const int lineHeight = window.pixelSize * 2;
    // The title first, in its bar, then lines down to the window's bottom. A line too long
    // for the window is left out whole, so that every word listed is on screen.
    int baseline = window.y + 6 + window.pixelSize;
    for (bool titleLine = true; baseline + 8 < window.y + window.height; titleLine = false) {
        std::vector<std::string> lineWords;
        const QString line = QString::fromStdString(
            window.sentences ? sentenceLine(random, lineWords) : textLine(random, lineWords));
        if (metrics.horizontalAdvance(line) <= window.width - 20) {
            painter.drawText(window.x + 10, baseline, line);
            words.insert(words.end(), lineWords.begin(), lineWords.end());
        }
        baseline = titleLine ? window.y + 28 + lineHeight : baseline + lineHeight;
    }
}

// A desktop of `width` × `height` with the windows drawn in order (later ones on top). The
// words are those of every window, whether or not a later window hides them: the quality
// set uses windows that do not overlap.
inline DrawnScreen drawScreen(int width, int height, const std::vector<TextWindow>& windows)
{
    DrawnScreen screen;
    screen.image = QImage(width, height, QImage::Format_RGB32);
    screen.image.fill(QColor(58, 110, 165));
    QPainter painter(&screen.image);
    for (const TextWindow& window : windows)
        drawWindow(painter, window, screen.words);
    return screen;
}

} // namespace bench
