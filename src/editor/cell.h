#pragma once

namespace quorvin::editor {

/// A top-down group of a fixed width (and at least `min_height` px high) whose
/// items are placed by the caller, usually centred: the cells under knobs,
/// pitch rings and freeze modes, and the page area. Dear ImGui's groups take
/// the size of their content; this one keeps the size it was given, and its
/// width is the space available to its items (rows centred in it centre there).
class Cell {
public:
    explicit Cell(float width, float min_height = 0.0f);
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    /// Puts the layout cursor so that the next item, `item_width` wide, stands
    /// centred in the cell.
    void center(float item_width) const;
    /// Puts the layout cursor at the cell's left edge.
    void to_left() const;
    float width() const { return width_; }

private:
    float left_;
    float top_;
    float width_;
    float min_height_;
    float window_work_right_;
    float window_content_right_;
};

} // namespace quorvin::editor
