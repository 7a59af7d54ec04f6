-- Test bench of filter_tap: every sample from -128 to 127, one on each clock; scaled
-- must show sample * (-77) after the second rising edge that saw the sample.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity filter_tap_bench is
end entity;

architecture check of filter_tap_bench is
  signal clk    : std_logic := '0';
  signal sample : std_logic_vector(7 downto 0) := (others => '0');
  signal scaled : std_logic_vector(15 downto 0);
begin
  dut : entity work.filter_tap port map (clk => clk, sample => sample, scaled => scaled);

  stimulus : process
    variable checked : natural := 0;
  begin
    for step in -128 to 128 loop
      if step <= 127 then
        sample <= std_logic_vector(to_signed(step, 8));
      end if;
      wait for 5 ns;
      clk <= '1';
      wait for 5 ns;
      -- The registers start at 0, so the first sample shows after this step's edge.
      if step > -128 then
        assert to_integer(signed(scaled)) = (step - 1) * (-77)
          report "filter_tap_bench: sample " & integer'image(step - 1) & " gives " &
                 integer'image(to_integer(signed(scaled))) & ", expected " &
                 integer'image((step - 1) * (-77))
          severity failure;
        checked := checked + 1;
      end if;
      clk <= '0';
    end loop;
    report "filter_tap_bench: " & integer'image(checked) & " samples scaled right";
    wait;
  end process;
end architecture;
