/*
 * Pairs a factory of renderers with one renderer of its own, so that text made on a piece's thread
 * and text made on the report's thread end up in the same spill. A piece gets a fresh renderer
 * from anywhere(); take() then receives either that finished text or a session still to be
 * rendered.
 */
#include "session_outlet.h"

#include <utility>

namespace bootrom_classify {

namespace {

class RenderingOutlet : public SessionOutlet {
 public:
  // `renderers` is declared before `own` and so is initialised first. The call has to go through
  // `this->`, because the parameter of the same name has already been moved from.
  explicit RenderingOutlet(std::function<SessionRenderer()> renderers)
      : renderers(std::move(renderers)), own(this->renderers()) {}
  SessionRenderer anywhere() const override { return renderers(); }
  // Sets `ended.text` alone; `ended.row` keeps the extent it came with, as this outlet spills no
  // table row. A null `session` means that `made` holds the text, even when that text is empty.
  void take(const Session* session, std::string&& made, EndedSession& ended,
            SessionSpill& spill) override {
    ended.text = spill.append(session ? own(*session) : made);
  }

 private:
  std::function<SessionRenderer()> renderers;
  SessionRenderer own;
};

}  // namespace

std::shared_ptr<SessionOutlet> renderingOutlet(std::function<SessionRenderer()> renderers) {
  return std::make_shared<RenderingOutlet>(std::move(renderers));
}

}  // namespace bootrom_classify
