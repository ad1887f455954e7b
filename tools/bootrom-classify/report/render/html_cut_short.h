// How the download report's page (html_report.h) ends when memory runs out while it is
// made: the page's writer keeps where it stands (PageState), and the text that closes
// what is open and says the page is cut short needs no memory.
//
//   PageState state;
//   try { ...write the page, setting state... } catch (const std::bad_alloc&) {
//     writeCutShortEnd(state, write);
//   }
#pragma once

#include <functional>
#include <string_view>

namespace bootrom_classify::html {

// Where the page stands, for the text that ends it when memory runs out while it is made.
struct PageState {
  bool inSessionTable = false;  // section#sessions is open
  bool inRows = false;          // and one of its blocks of rows
};

// p#cut-short, which a page of a model that is not complete() has before its footer.
extern const char* const kCutShortPage;

// Closes what `state` says is open, says the page is cut short and ends the page.
void writeCutShortEnd(const PageState& state, const std::function<void(std::string_view)>& write);

}  // namespace bootrom_classify::html
