// Compiles only: the reflection header first, then <windows.h>. The fence
// keeps include sorting from putting <windows.h> first, which is the order
// windows_h_first.cpp already checks.
// clang-format off
#include "shader_reflection/d3d11_shader_reflection.h"
#include <windows.h>
// clang-format on

bool ReflectsWithWindowsHeaderLast(const void* data, std::size_t size) {
  void* object = nullptr;
  const HRESULT result = shader_reflection::D3DReflect(
      data, size, shader_reflection::IID_ID3D11ShaderReflection, &object);
  if (FAILED(result) || result != S_OK || result == E_FAIL) return false;
  static_cast<shader_reflection::ID3D11ShaderReflection*>(object)->Release();
  return SUCCEEDED(result);
}
