/*
 * Tests asset lookup and loading over small tables packed with zstd, then over the real embedded
 * table. They check the order in which a request falls back to other paths, decompression on load,
 * the content type chosen from a path's extension, and that every embedded asset decompresses to
 * its recorded size.
 */
#include "assets/assets.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <deque>
#include <vector>

namespace kuvela::assets {
namespace {

// A small table built the way the generator builds the real one.
class Table {
 public:
  // Entries hold a pointer to the packed bytes, which is why data_ is a deque: push_back on a
  // deque keeps earlier elements in place, where a vector could reallocate and leave earlier
  // entries dangling.
  void add(std::string path, const std::string& content) {
    std::string packed(ZSTD_compressBound(content.size()), '\0');
    // Shrinks the buffer to the compressed length returned at level 3; the entry's last field
    // keeps the uncompressed size.
    packed.resize(ZSTD_compress(packed.data(), packed.size(), content.data(), content.size(), 3));
    paths_.push_back(std::move(path));
    data_.push_back(std::move(packed));
    entries_.push_back({paths_.back(), reinterpret_cast<const unsigned char*>(data_.back().data()),
                        data_.back().size(), content.size()});
  }
  std::span<const EmbeddedAsset> span() const { return entries_; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::string> data_;
  std::vector<EmbeddedAsset> entries_;
};

TEST(AssetLookup, FollowsTheFallbackOrder) {
  Table table;
  table.add("index.html", "<p>accueil</p>");
  table.add("aide.html", "<p>aide</p>");
  table.add("aide/index.html", "<p>aide dossier</p>");
  table.add("guide/index.html", "<p>guide</p>");
  table.add("assets/app.js", "console.log(1)");
  struct Case {
    std::string request;
    std::string found;
  };
  // A name.html file comes before name/index.html, a trailing slash still finds the folder's
  // index, and unknown or parent-escaping paths fall back to index.html.
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"assets/app.js", "assets/app.js"},
      {"/aide", "aide.html"},
      {"/guide", "guide/index.html"},
      {"/guide/", "guide/index.html"},
      {"/equipe/rejoindre", "index.html"},
      {"/assets/absent.js", "index.html"},
      {"/../secret", "index.html"},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = findAsset(table.span(), c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.found) << c.request;
  }
}

TEST(AssetLookup, DecompressesOnRequestWithTheContentType) {
  Table table;
  // A long run of one byte checks that a large asset decompresses back to exactly its original
  // content.
  std::string big(200000, 'k');
  table.add("index.html", "<!doctype html>");
  table.add("fonts/Roboto.ttf", big);
  auto page = loadAsset(table.span(), "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "<!doctype html>");
  EXPECT_EQ(page->contentType, "text/html; charset=utf-8");
  auto font = loadAsset(table.span(), "/fonts/Roboto.ttf");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->body, big);
  EXPECT_EQ(font->contentType, "font/ttf");
}

TEST(AssetLookup, NothingWithoutAnEntryPage) {
  Table table;
  table.add("assets/app.js", "1");
  // With no index.html there is no fallback, so an unknown path finds nothing.
  EXPECT_EQ(findAsset(table.span(), "/absent"), nullptr);
  EXPECT_FALSE(loadAsset(table.span(), "/absent"));
}

TEST(ContentTypes, UsualTypesAndAByteStreamOtherwise) {
  struct Case {
    std::string path;
    std::string type;
  };
  const Case cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"assets/index.css", "text/css; charset=utf-8"},
      {"icones/menu.svg", "image/svg+xml"},
      {"medias/logos/logo.png", "image/png"},
      {"favicon.ico", "image/x-icon"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"fonts/a.woff2", "font/woff2"},
      {"donnees.json", "application/json"},
      {"sans-extension", "application/octet-stream"},
      {"dossier.v2/fichier", "application/octet-stream"},
  };
  // The type follows the file name's extension only: "dossier.v2/fichier" has a dot only in its
  // folder and gets the byte-stream type.
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

TEST(EmbeddedPage, HoldsTheEntryPageWithItsPolicyAndTitle) {
  auto page = loadAsset(embeddedAssets(), "index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<title>Kuvela Centre Soins Pro — Application hors ligne KUVELA</title>"),
            std::string::npos);
  EXPECT_NE(page->body.find("https://www.kuvela.example https://kuvela.example"), std::string::npos);
  EXPECT_NE(page->body.find("ws://127.0.0.1:* ws://localhost:*"), std::string::npos);
  // Each embedded asset must load, and its decompressed body must match the size recorded in its
  // entry.
  for (const auto& asset : embeddedAssets()) {
    auto loaded = loadAsset(embeddedAssets(), asset.path);
    ASSERT_TRUE(loaded) << asset.path;
    EXPECT_EQ(loaded->body.size(), asset.size) << asset.path;
  }
}

}  // namespace
}  // namespace kuvela::assets
