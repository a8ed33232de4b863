# Shortcuts; the scripts do the work and install what they need.
.PHONY: demo test bench deps
deps:
	bash scripts/install-deps.sh
demo:
	bash scripts/demo.sh
test:
	bash scripts/test.sh
bench:
	bash scripts/install-deps.sh && cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build && bash bench/bench.sh build
