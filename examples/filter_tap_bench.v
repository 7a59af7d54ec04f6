// Test bench of filter_tap: every sample from -128 to 127, one on each clock; scaled
// must show sample * (-77) after the second rising edge that saw the sample.
`timescale 1ns / 1ps

module filter_tap_bench;
    reg clk = 0;
    reg [7:0] sample = 0;
    wire [15:0] scaled;
    reg signed [15:0] wanted;
    integer step, checked = 0;

    filter_tap dut (.clk(clk), .sample(sample), .scaled(scaled));

    initial begin
        for (step = -128; step <= 128; step = step + 1) begin
            if (step <= 127) sample = step;
            #5 clk = 1;
            // The registers start at 0, so the first sample shows after this step's edge.
            #5 if (step > -128) begin
                wanted = (step - 1) * -77;
                if (scaled !== wanted)
                    $fatal(1, "filter_tap_bench: sample %0d gives %0d, expected %0d",
                           step - 1, $signed(scaled), wanted);
                checked = checked + 1;
            end
            clk = 0;
        end
        $display("filter_tap_bench: %0d samples scaled right", checked);
        $finish;
    end
endmodule
