// Build tool: compresses every file of the page build into a C++ source that
// defines the embedded asset table. The output is rewritten only when its
// content changes, so an unchanged page does not trigger a recompile.
//   kuvela-embed-assets <page folder> <output.cpp> [--stored]
// --stored keeps the files as they are, for builds without the decompressor.

#include <zstd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCompressionLevel = 19;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string compress(const std::string& bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), kCompressionLevel);
  if (ZSTD_isError(size)) throw std::runtime_error(ZSTD_getErrorName(size));
  out.resize(size);
  return out;
}

// Octal escapes in adjacent string literals compile far faster than an
// initializer list of numbers.
void writeBytes(std::ostream& out, const std::string& bytes) {
  static const char* digits = "01234567";
  std::size_t column = 0;
  out << "    \"";
  for (unsigned char c : bytes) {
    out << '\\' << digits[(c >> 6) & 7] << digits[(c >> 3) & 7] << digits[c & 7];
    if (++column == 40) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << "\"";
}

std::string escapePath(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string generate(const fs::path& root, bool stored) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::ostringstream out;
  out << "// Generated from the page build; do not edit.\n#include \"assets/assets.hpp\"\n\n"
      << "namespace kuvela::assets {\nnamespace {\n\n";
  std::ostringstream table;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto bytes = readFile(files[i]);
    auto packed = stored ? bytes : compress(bytes);
    out << "const unsigned char kAsset" << i << "[] =\n";
    writeBytes(out, packed);
    out << ";\n\n";
    auto relative = fs::relative(files[i], root).generic_string();
    table << "    {\"" << escapePath(relative) << "\", kAsset" << i << ", " << packed.size() << "u, "
          << bytes.size() << "u},\n";
  }
  out << "const EmbeddedAsset kTable[] = {\n"
      << table.str() << "};\n\n}  // namespace\n\n"
      << "std::span<const EmbeddedAsset> embeddedAssets() { return kTable; }\n\n}  // namespace "
         "kuvela::assets\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  bool stored = argc == 4 && std::string_view(argv[3]) == "--stored";
  if (argc != 3 && !stored) {
    std::cerr << "usage: kuvela-embed-assets <page folder> <output.cpp> [--stored]\n";
    return 2;
  }
  fs::path root = argv[1];
  if (!fs::is_regular_file(root / "index.html")) {
    std::cerr << "The page build is missing: " << (root / "index.html").string()
              << " does not exist. Build the page first (npm --prefix web run build).\n";
    return 1;
  }
  try {
    auto source = generate(root, stored);
    fs::path output = argv[2];
    if (fs::exists(output) && readFile(output) == source) return 0;
    fs::create_directories(output.parent_path());
    std::ofstream(output, std::ios::binary) << source;
  } catch (const std::exception& error) {
    std::cerr << "kuvela-embed-assets: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
