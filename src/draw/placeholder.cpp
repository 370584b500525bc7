// Keeps the drawing library non-empty until its first unit lands; remove when src/draw has sources.
