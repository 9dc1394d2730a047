/* The tax situation of the demo goods, national origin, agreeing with each product's rate
   legend ("T" taxed in full, "F" ICMS already charged by tax substitution, "I" exempt, "N"
   untaxed), so the till accepts them in a sale. The delivery service is sold on the same
   coupon, outside ICMS: untaxed, legend "N" and situation "041" (origin 0, CST 41), the
   situation a coupon gives its services. */
UPDATE PRODUTOS SET ASITUACAOTRIB = CASE TRIM(ALEGENDAALIQUOTA)
    WHEN 'T' THEN '000' WHEN 'F' THEN '060' WHEN 'I' THEN '040' WHEN 'N' THEN '041' END
WHERE ACODEMPRESA = '01' AND TIPOPRODUTO = '1' AND ASITUACAOTRIB IS NULL;
UPDATE PRODUTOS SET ALEGENDAALIQUOTA = 'N', ASITUACAOTRIB = '041'
WHERE ACODEMPRESA = '01' AND TIPOPRODUTO IN ('2', '3') AND ASITUACAOTRIB IS NULL;
