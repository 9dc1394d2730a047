/* The tax situation of the demo goods, national origin, agreeing with each product's rate
   legend ("T" taxed in full, "F" ICMS already charged by tax substitution, "I" exempt, "N"
   untaxed), so the till accepts them in a sale; the delivery service keeps none (services
   carry no ICMS). */
UPDATE PRODUTOS SET ASITUACAOTRIB = CASE TRIM(ALEGENDAALIQUOTA)
    WHEN 'T' THEN '000' WHEN 'F' THEN '060' WHEN 'I' THEN '040' WHEN 'N' THEN '041' END
WHERE ACODEMPRESA = '01' AND TIPOPRODUTO = '1' AND ASITUACAOTRIB IS NULL;
