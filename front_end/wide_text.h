// Windows only: text between the UTF-8 the programs carry (paths arrive so,
// through the manifest) and the UTF-16 of the system's wide functions.
#ifndef QUORVANE_WIDE_TEXT_H
#define QUORVANE_WIDE_TEXT_H

#ifdef _WIN32
#include <windows.h>

#include <string>

inline std::wstring Utf16FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

inline std::string Utf8FromUtf16(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &narrow[0], size, nullptr,
                      nullptr);
  return narrow;
}

#endif  // _WIN32

#endif  // QUORVANE_WIDE_TEXT_H
